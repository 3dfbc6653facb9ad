#pragma once
// Where a HUD element sits in landscape and in portrait: applied at start and whenever the
// screen turns, so one build of the play screen serves both orientations.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace qorm {

class GameObject;

class HudPlacement : public Component {
  QORM_COMPONENT(HudPlacement)
 public:
  struct Spot {
    glm::vec2 anchor{0.5f, 0.5f};  // anchor and pivot
    glm::vec2 size{100, 100};
    glm::vec2 position{0, 0};
  };
  Spot landscape, portrait;

  void Awake() override { Apply(); }
  void Update() override { Apply(); }
  void Apply(bool force = false);
  // The window is taller than wide.
  static bool Portrait();

 private:
  int applied_ = -1;
};

// Adds (or updates) the element's placement for both orientations and applies it now.
HudPlacement* PlaceHud(GameObject* go, HudPlacement::Spot landscape, HudPlacement::Spot portrait);
inline HudPlacement* PlaceHud(GameObject* go, HudPlacement::Spot both) { return PlaceHud(go, both, both); }

}  // namespace qorm
