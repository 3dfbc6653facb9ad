#pragma once
// The damage volume: a trigger sphere at full radius that, for two physics steps, breaks every
// block it touches, wakes debris and eases joints, shows the weapon's explosion visual, then
// hands over to an explosion field that pushes the pieces.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;
class SphereCollider;
class Explosion;

class Breaker : public Component {
  QORM_COMPONENT(Breaker)
 public:
  Ref<SphereCollider> collider;
  Ref<Explosion> explosionPhys;
  Ref<GameObject> visual;
  Gun* gun = nullptr;
  int radius = 0;
  int force = 0;
  int duration = 0;
  float startTime = 0;

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
  void SetGun(Gun* _gun);
  void SetStats(int rad, int _force, int _duration);
  void Fire();
  float TimeExist() const;
  void StopExplosion();

  static int fired;  // every breaker fired, direct or through the manager

 private:
  Routine Dissolve();
  RoutineHandle dissolve_;
};

}  // namespace qorm
