/*
 * Wears a barrel down by collision impulses and sets off one explosion when its health drops below
 * zero. With health 10, hits of 4 and 6 leave it standing at exactly 0.
 */
#include "game/weapons/Barrel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "game/maps/MapManager.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/SimpleDissolver.h"
#include "game/weapons/WeaponHooks.h"

namespace qorm {

void Barrel::OnCollisionEnter(const Collision& collision) {
  health -= glm::length(collision.impulse);
  if (health < 0) BreakApart();
}

void Barrel::BreakApart() {
  if (gone_) return;
  // Barrels only go off while a map is being played.
  if (!MapManager::instance || !MapManager::instance->currentMap) return;
  // Set before the blast, so a call that comes back through it returns at once.
  gone_ = true;
  if (WeaponHooks::statRecordBarrelGoOff) WeaponHooks::statRecordBarrelGoOff();
  if (ExplosionManager::instance)
    ExplosionManager::instance->ProcessNewExplosion(radius, gun ? gun->force : 0, gun ? gun->duration : 0,
                                                    transform().position(), gun);
  auto* d = gameObject()->AddComponent<SimpleDissolver>();
  d->Dissolve(2);
  // Removes only this component; the object stays for the dissolver.
  gameObject()->scene()->Destroy(this);
}

}  // namespace qorm
