#pragma once
// Leaves the map preview and hands control to the player on Space (or the play button on
// phones). The map catalogue does this properly once it exists; until then this starts play.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/PlayerInputActions.h"

namespace qorm {

class PreviewStarter : public Component {
  QORM_COMPONENT(PreviewStarter)
 public:
  PlayerInputActions inputs;
  Ref<GameObject> prompt;  // "press Space" / "tap to play", shown while the preview runs

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void RequestPlay() { pending_ = true; }
  // Preview -> play: the same calls level start makes.
  static void StartPlay();

 private:
  bool pending_ = false;
};

// The pointer while no pause menu exists: "BackBtn" frees or re-locks it, a click on the game view
// locks it again, and "TimeFreeze" still works while it is free. `back` is the pause menu (set in game/flow/GameWiring.cpp once it exists); the
// shooting component calls it on "BackBtn" and these fallbacks step aside.
class PlayerKeyBindings : public Component {
  QORM_COMPONENT(PlayerKeyBindings)
 public:
  PlayerInputActions inputs;
  static inline std::function<void()> back;

  void Awake() override;
  void OnEnable() override { inputs.Enable(); }
  void OnDisable() override { inputs.Disable(); }
};

}  // namespace qorm
