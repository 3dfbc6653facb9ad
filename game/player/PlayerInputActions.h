#pragma once
// The game's input map: one map "Player" with nineteen actions. Every consumer builds its own
// instance and enables it itself; instances share nothing.
#include <memory>

#include "engine/input/InputActions.h"

namespace qorm {

class PlayerInputActions {
 public:
  // The fixed description every instance is built from ("PlayerInputActions").
  static const InputActionAssetDesc& Description();

  PlayerInputActions();
  // A copy is a fresh instance of the same description (disabled, no callbacks).
  PlayerInputActions(const PlayerInputActions& other);
  PlayerInputActions& operator=(const PlayerInputActions& other);
  ~PlayerInputActions();

  void Enable() { asset_.Enable(); }
  void Disable() { asset_.Disable(); }
  void Dispose() { asset_.Dispose(); }
  bool enabled() const;

  // One accessor per action of "Player" (Crouch has none: nothing reacts to it).
  struct PlayerActions {
    InputAction& Move;
    InputAction& Elevate;
    InputAction& SpeedUp;
    InputAction& RotationX;
    InputAction& RotationY;
    InputAction& Shoot;
    InputAction& AlternativeShoot;
    InputAction& Jump;
    InputAction& Slot1;
    InputAction& Slot2;
    InputAction& Slot3;
    InputAction& Slot4;
    InputAction& SwitchTimer;
    InputAction& ScrollWheel;
    InputAction& Tab;
    InputAction& Inentory;
    InputAction& TimeFreeze;
    InputAction& BackBtn;
    InputActionMap& Get() const { return map; }
    void Enable() const { map.Enable(); }
    void Disable() const { map.Disable(); }
    InputActionMap& map;
  };
  const PlayerActions& Player() const { return *player_; }

  InputActionAsset& asset() { return asset_; }
  const InputActionAsset& asset() const { return asset_; }

 private:
  void Bind();
  InputActionAsset asset_;
  std::unique_ptr<PlayerActions> player_;
};

}  // namespace qorm
