#pragma once
// Turns the fire input into a shot: takes the fire point and aim, decides where the weapon goes
// (the muzzle, the aimed surface, or the ground below it), places the weapon's template under the
// map root, gives it a charge and starts the reload.
//
// Input: its own "Player" input map, enabled with the component: "Shoot" and "AlternativeShoot"
// fire (mouse buttons, the gamepad's west button), "SwitchTimer" switches the stopwatch,
// "Inentory" opens the slots, "TimeFreeze" freezes time and "BackBtn" opens the pause menu.
// Until the weapon slots exist, 1..9 and 0 select the weapons in armoury order, "," and "."
// step through them, "+"/"-" change the detonation delay and Enter starts the timed charges.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "game/player/PlayerInputActions.h"

namespace qorm {

class Gun;
class Collider;
class TextGraphic;

class PlayerShooting : public Component {
  QORM_COMPONENT(PlayerShooting)
 public:
  static PlayerShooting* instance;

  PlayerInputActions inputs;
  std::vector<Gun*> guns;
  int curGunID = 0;
  Ref<Collider> physPlayerCollider;
  bool shootPressed = false;
  bool canShoot = true;
  bool editMode = false;
  Ref<TextGraphic> weaponNameT;    // HUD: the selected weapon's name

  // Counters (scenarios, tests).
  static int shotsFired;
  static int shotsRefused;

  ~PlayerShooting() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void PlaceModeOnly() { editMode = true; }
  void ExplosionMode() { editMode = false; }
  void SetActiveGun(Gun* _gun);
  // Selects by weapon id; false when out of range.
  bool SelectGun(int id);
  bool Shoot();
  bool GetGunHitPoint(Gun* gun, glm::vec3& spawnpos, glm::quat& spawnRot) const;
  GameObject* GunProceedUse(Gun* gun, glm::vec3 spawnPos, glm::quat spawnRot);
  Routine Reload();
  void Reloaded() { canShoot = true; }
  void RefreshWeaponLabel();

  static bool FirePose(glm::vec3& pos, glm::quat& rot);

 private:
  void BindInputs();
  void ReadSelectionKeys();
  RoutineHandle reload_;
};

}  // namespace qorm
