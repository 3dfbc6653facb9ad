#pragma once
// Turns the fire input into a shot: takes the fire point and aim, decides where the weapon goes
// (the muzzle, the aimed surface, or the ground below it), places the weapon's template under the
// map root, gives it a charge and starts the reload.
//
// Input: when `bindInputs` is set (the player's input map does this once it exists), it is
// called at creation to bind the "Player" actions to Shoot / shootPressed / the timer and so on.
// Until then the component reads the devices directly: left mouse fires (not over the UI),
// 1..9 and 0 select the weapons in armoury order, "," and "." step through them, "+"/"-" change
// the detonation delay, Enter starts the timed charges and T switches the stopwatch.
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;
class Collider;
class TextGraphic;

class PlayerShooting : public Component {
  QORM_COMPONENT(PlayerShooting)
 public:
  static PlayerShooting* instance;
  static inline std::function<void(PlayerShooting*)> bindInputs;
  static inline std::function<void(PlayerShooting*)> unbindInputs;

  std::vector<Gun*> guns;
  int curGunID = 0;
  Ref<Collider> physPlayerCollider;
  bool shootPressed = false;
  bool canShoot = true;
  bool editMode = false;
  bool directInput = true;         // read the devices until an input map is bound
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
  void ReadDevices();
  RoutineHandle reload_;
};

}  // namespace qorm
