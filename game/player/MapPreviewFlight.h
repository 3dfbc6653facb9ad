#pragma once
// The map-preview camera's animation: a slow flight around the standing structure of the current
// map, looking at it. Runs on unscaled time so it moves while the game is paused or frozen.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace qorm {

class MapPreviewFlight : public Component {
  QORM_COMPONENT(MapPreviewFlight)
 public:
  float speed = 1;                // playback speed (the showcase slows it down)
  float degreesPerSecond = 6;     // orbit speed at playback speed 1
  float distanceFactor = 1.7f;    // orbit radius over the structure's horizontal half-size
  float minDistance = 18;
  float heightFactor = 0.9f;      // camera height over the structure's height
  float boundsRefresh = 1;        // seconds between bound updates
  float angle = 215;              // degrees around the structure, 0 = looking along +Z

  void OnEnable() override;
  void Update() override;
  // The pose for the current bounds and angle (also used on enable, so the first frame is right).
  void Apply(float smoothing);
  // Standing blocks' bounds, or the map root's neighbourhood without blocks.
  static bool StructureBounds(glm::vec3& lo, glm::vec3& hi);

 private:
  glm::vec3 centre_{0, 4, 0}, halfSize_{10, 4, 10};
  glm::vec3 targetCentre_{0, 4, 0}, targetHalf_{10, 4, 10};
  float sinceBounds_ = 1e9f;
  float time_ = 0;
};

}  // namespace qorm
