/*
 * Turns fire input into spawned weapons, with Shoot as the common path. Shoot resolves the
 * selected gun, takes a pose from FirePose or GetGunHitPoint, asks the armoury for a shot during a
 * campaign, spawns through GunProceedUse and starts Reload, which sets canShoot again. A press
 * calls Shoot directly from the input callback, while Update repeats it for a held button once
 * canShoot is true. The gun list is copied from the armoury by whichever method first finds it
 * empty and the armoury present.
 */
#include "game/weapons/PlayerShooting.h"

#include "game/maps/CampaignManager.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/localisation/LanguageManager.h"
#include "game/localisation/LocalisedTexts.h"
#include "game/structure/Layers.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PreviewStarter.h"
#include "game/structure/ExplosionRigid.h"
#include "game/weapons/Charge.h"
#include "game/weapons/Gun.h"
#include "game/weapons/ShotLimit.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/TornadoControl.h"
#include "game/weapons/WeaponHooks.h"
#include "game/weapons/Weaponry.h"
#include "game/structure/BodyOwner.h"

namespace qorm {

PlayerShooting* PlayerShooting::instance = nullptr;
int PlayerShooting::shotsFired = 0;
int PlayerShooting::shotsRefused = 0;

namespace {
// Shortest rotation that turns one direction onto another. For up onto +x the axis is -z and the
// angle 90 degrees.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 a = glm::normalize(from), b = glm::normalize(to);
  const float d = glm::dot(a, b);
  // For parallel directions the cross product is almost zero and could not be normalised, so both
  // extremes are handled apart. The fixed x axis for the opposite case is perpendicular to the up
  // vector that GetGunHitPoint passes in.
  if (d > 0.99999f) return glm::quat(1, 0, 0, 0);
  if (d < -0.99999f) return glm::angleAxis(glm::pi<float>(), glm::vec3(1, 0, 0));
  const glm::vec3 axis = glm::normalize(glm::cross(a, b));
  return glm::angleAxis(std::acos(d), axis);
}

bool PlayingCampaign() { return CampaignManager::instance && CampaignManager::instance->playingCampaign; }
}  // namespace

PlayerShooting::~PlayerShooting() {
  // Another component may have taken over the pointer since, so it is cleared only by its current
  // holder.
  if (instance == this) instance = nullptr;
}

void PlayerShooting::Awake() {
  instance = this;
  BindInputs();
  // The component is off until play starts; the label is shown and follows the language before.
  if (guns.empty() && Weaponry::instance) guns = Weaponry::instance->guns;
  RefreshWeaponLabel();
  if (LanguageManager* lm = LanguageManager::Instance) {
    // The listener holds a Ref instead of this, so a language change after the component is gone
    // finds null and does nothing.
    Ref<PlayerShooting> self = this;
    lm->onChangeLang.AddListener([self] {
      if (PlayerShooting* s = self.Get()) s->RefreshWeaponLabel();
    });
  }
}

void PlayerShooting::BindInputs() {
  const PlayerInputActions::PlayerActions& p = inputs.Player();
  // Both fire buttons are pass-through: performed on press and on release.
  auto fire = [this](const InputActionContext& c) {
    shootPressed = c.ReadValueAsButton();
    if (!shootPressed) return;
    // A free pointer over a button clicks the button, not the world.
    if (UISystem* ui = UISystem::Current(); ui && ui->IsMouseOverUI()) {
      // Clearing the flag also stops Update from firing while the button stays held over the
      // interface.
      shootPressed = false;
      return;
    }
    Shoot();
  };
  p.Shoot.performed += fire;
  p.AlternativeShoot.performed += fire;
  p.Shoot.canceled += [this](const InputActionContext&) { shootPressed = false; };
  p.AlternativeShoot.canceled += [this](const InputActionContext&) { shootPressed = false; };
  p.SwitchTimer.performed += [](const InputActionContext&) {
    if (TimerController* tc = TimerController::Instance)
      if (qorm::TimerClock* clock = tc->TimerClock.Get()) clock->SwitchTimer();
  };
  p.Inentory.performed += [](const InputActionContext&) {
    if (WeaponHooks::editSlots) WeaponHooks::editSlots();
  };
  p.TimeFreeze.performed += [](const InputActionContext&) {
    if (GameManager* gm = GameManager::Instance) gm->SwitchFreezeTime();
  };
  p.BackBtn.performed += [](const InputActionContext&) {
    if (PlayerKeyBindings::back) PlayerKeyBindings::back();
  };
}

void PlayerShooting::OnEnable() { inputs.Enable(); }

void PlayerShooting::OnDisable() {
  // A release may go unnoticed while the input map is off; a flag left set would resume firing
  // once the component is enabled again.
  shootPressed = false;
  inputs.Disable();
}

void PlayerShooting::Start() {
  // Repeats the work of Awake, in case the armoury did not exist yet at that point.
  if (guns.empty() && Weaponry::instance) guns = Weaponry::instance->guns;
  RefreshWeaponLabel();
}

// Prefers the player's fire transform and falls back to the main camera. With neither it returns
// false and leaves both outputs untouched.
bool PlayerShooting::FirePose(glm::vec3& pos, glm::quat& rot) {
  if (PlayerController* pc = PlayerController::instance)
    if (Transform* t = pc->getFireTransform()) {
      pos = t->position();
      rot = t->rotation();
      return true;
    }
  Camera* cam = Camera::main();
  if (!cam) return false;
  pos = cam->transform().position();
  rot = cam->transform().rotation();
  return true;
}

// A gun that is not in the list leaves the current selection as it was.
void PlayerShooting::SetActiveGun(Gun* _gun) {
  if (guns.empty() && Weaponry::instance) guns = Weaponry::instance->guns;
  for (size_t i = 0; i < guns.size(); ++i)
    if (guns[i] == _gun) {
      curGunID = static_cast<int>(i);
      RefreshWeaponLabel();
      return;
    }
}

bool PlayerShooting::SelectGun(int id) {
  if (guns.empty() && Weaponry::instance) guns = Weaponry::instance->guns;
  if (id < 0 || id >= static_cast<int>(guns.size())) return false;
  curGunID = id;
  RefreshWeaponLabel();
  return true;
}

void PlayerShooting::RefreshWeaponLabel() {
  TextGraphic* t = weaponNameT.Get();
  if (!t || curGunID < 0 || curGunID >= static_cast<int>(guns.size()) || !guns[static_cast<size_t>(curGunID)]) return;
  Gun* g = guns[static_cast<size_t>(curGunID)];
  // The number matches the digit keys: index 0 shows 1 and index 9 shows 0. From index 10 on the
  // numbers repeat.
  std::string s = "[" + std::to_string((curGunID + 1) % 10) + "] " + g->GetName();
  if (!g->isUnlocked())
    s += "  (" + (g->freeUses > 0 ? FormatText(Tr("weapons.freeUses"), {std::to_string(g->freeUses)}) : Tr("weapons.locked")) + ")";
  t->SetText(s);
}

// Edit mode and a missing gun return false without touching the counters; failures of pose, space,
// aim or ammunition add to shotsRefused. True means that the shot was counted and the reload
// started.
bool PlayerShooting::Shoot() {
  if (editMode) return false;
  if (guns.empty() && Weaponry::instance) guns = Weaponry::instance->guns;
  if (curGunID < 0 || curGunID >= static_cast<int>(guns.size()) || !guns[static_cast<size_t>(curGunID)]) return false;
  Gun* g = guns[static_cast<size_t>(curGunID)];
  if (!g->isUnlocked()) {
    // A refused shot still spends the free use.
    g->SpendFreeUse();
    if (WeaponHooks::refreshGunVisual) WeaponHooks::refreshGunVisual(g);
    if (WeaponHooks::freeSlotsRefresh) WeaponHooks::freeSlotsRefresh();
    RefreshWeaponLabel();
  }
  glm::vec3 pos(0);
  glm::quat rot(1, 0, 0, 0);
  if (!FirePose(pos, rot)) {
    ++shotsRefused;
    return false;
  }
  // These two start at the fire point, so a body with ExplosionRigid within 0.45 units of it
  // blocks the shot. The other types need an aimed surface instead, and GetGunHitPoint replaces
  // the pose with a place on it.
  if (g->type == Gun::WeaponType::Missile || g->type == Gun::WeaponType::Cannonball) {
    for (Collider* c : Physics::OverlapSphere(pos, 0.45f)) {
      if (BodyOwner(*c)->GetComponent<ExplosionRigid>()) {
        ++shotsRefused;
        return false;
      }
    }
  } else if (!GetGunHitPoint(g, pos, rot)) {
    ++shotsRefused;
    return false;
  }
  // Comes after the space and aim checks, so a shot they refuse never reaches TryShoot.
  if (PlayingCampaign() && (!Weaponry::instance || !Weaponry::instance->TryShoot(g))) {
    ++shotsRefused;
    return false;
  }
  // Stops a reload still running from an earlier shot. Otherwise that routine would set canShoot
  // before the new 0.85 seconds were over.
  StopAllRoutines();
  GunProceedUse(g, pos, rot);
  if (WeaponHooks::statRecordGunUse) WeaponHooks::statRecordGunUse(g);
  if (Weaponry::instance) Weaponry::instance->AddShotStat();
  ++shotsFired;
  canShoot = false;
  reload_ = StartRoutine(Reload());
  return true;
}

Routine PlayerShooting::Reload() {
  co_await WaitRealSeconds(0.85f);
  Reloaded();
}

// Casts a ray up to 200 units along the aim. It returns false without a pose or a hit, and the
// outputs then keep the caller's values.
bool PlayerShooting::GetGunHitPoint(Gun* gun, glm::vec3& spawnpos, glm::quat& spawnRot) const {
  glm::vec3 cp(0);
  glm::quat cr(1, 0, 0, 0);
  if (!FirePose(cp, cr)) return false;
  // All layers take part except kAimSkip, whose bit is cleared.
  const uint32_t mask = ~(1u << Layers::kAimSkip);
  auto hit = Physics::Raycast(cp, cr * glm::vec3(0, 0, 1), 200, mask);
  if (!hit) return false;
  switch (gun->type) {
    case Gun::WeaponType::Velcro:
    case Gun::WeaponType::Bomb:
    case Gun::WeaponType::Lightning:
    case Gun::WeaponType::Blackhole:
    case Gun::WeaponType::Prop:
      spawnpos = hit->point;
      // Lines up the template's up axis with the surface: flat ground leaves it upright, a wall
      // tips it by 90 degrees.
      spawnRot = FromToRotation(glm::vec3(0, 1, 0), hit->normal);
      break;
    // Keeps only the horizontal position: a hit at (12, 8, -3) becomes (12, 0.5, -3). The rotation
    // is left alone because GunProceedUse computes its own for this type.
    case Gun::WeaponType::OnTerrain: spawnpos = glm::vec3(hit->point.x, 0.5f, hit->point.z); break;
    default: break;
  }
  return true;
}

// Instantiates the gun's template under the map root and registers it with ShotLimit. Returns the
// copy, or null when the gun has no such template.
GameObject* PlayerShooting::GunProceedUse(Gun* gun, glm::vec3 spawnPos, glm::quat spawnRot) {
  Scene* s = gameObject()->scene();
  GameObject* root = MapManager::MapRoot();
  if (gun->type == Gun::WeaponType::OnTerrain) {
    glm::vec3 cp(0);
    glm::quat cr(1, 0, 0, 0);
    FirePose(cp, cr);
    const glm::vec3 f = cr * glm::vec3(0, 0, 1);
    // Only the heading is kept, so aiming up or down does not tilt the object; an aim along +x
    // gives 90 degrees.
    const float yaw = std::atan2(f.x, f.z) * 57.29578f;
    spawnRot = QuatFromEuler(glm::vec3(0, yaw, 0));
    // Without an armoury the explosion template is used, just as when intstantUse is set.
    GameObject* prefab = (Weaponry::instance ? Weaponry::instance->intstantUse : true) ? gun->explosionPrefab.Get()
                                                                                      : gun->placePrefab.Get();
    if (!prefab) return nullptr;
    GameObject* copy = s->Instantiate(prefab, spawnPos, spawnRot, root);
    // May destroy the oldest live shot, but not this copy, which joins the end of the list.
    ShotLimit::Admit(copy);
    if (auto* tc = copy->GetComponent<TornadoControl>()) tc->InitializeTornado(gun);
    return copy;
  }
  GameObject* prefab = gun->placePrefab.Get();
  if (!prefab) return nullptr;
  GameObject* copy = s->Instantiate(prefab, spawnPos, spawnRot, root);
  ShotLimit::Admit(copy);
  if (Collider* player = physPlayerCollider.Get())
    if (glm::distance(spawnPos, player->transform().position()) < 5)
      if (Collider* c = copy->GetComponentInChildren<Collider>()) Physics::IgnoreCollision(c, player, true);
  // A template that already carries a Charge keeps it and is not initialised here. Cannonballs and
  // props get none from this method.
  if (gun->type != Gun::WeaponType::Cannonball && gun->type != Gun::WeaponType::Prop && !copy->GetComponent<Charge>())
    copy->AddComponent<Charge>()->Initialize(gun);
  return copy;
}

void PlayerShooting::Update() {
  ReadSelectionKeys();
  if (shootPressed && canShoot) Shoot();
}

void PlayerShooting::ReadSelectionKeys() {
  // The position in the array is the weapon id, so 1 selects id 0 and 0 selects id 9; SelectGun
  // rejects ids beyond the list.
  static const Key digits[10] = {Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4, Key::Digit5,
                                 Key::Digit6, Key::Digit7, Key::Digit8, Key::Digit9, Key::Digit0};
  for (int i = 0; i < 10; ++i)
    if (Input::GetKeyDown(digits[i])) SelectGun(i);
  const int n = static_cast<int>(guns.size());
  if (n > 0) {
    if (Input::GetKeyDown(Key::Period)) SelectGun((curGunID + 1) % n);
    // Adding n keeps the remainder from going negative: with 8 guns, id 0 steps back to 7.
    if (Input::GetKeyDown(Key::Comma)) SelectGun((curGunID + n - 1) % n);
  }
  if (TimerController* tc = TimerController::Instance) {
    if (Input::GetKeyDown(Key::Equals) || Input::GetKeyDown(Key::NumpadPlus)) tc->IncreaseTimer();
    if (Input::GetKeyDown(Key::Minus) || Input::GetKeyDown(Key::NumpadMinus)) tc->ReduceTimer();
    if (Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::NumpadEnter)) tc->StartTimer();
  }
}

}  // namespace qorm
