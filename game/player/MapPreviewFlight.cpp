/*
 * Flies a camera in a slow circle around the blocks of the map. Update advances the clock and the
 * angle and hands Apply a smoothing share; Apply re-reads the bounds from StructureBounds at
 * intervals, eases the centre and size towards them, then derives radius, height and view
 * direction. OnEnable runs the same path with a share of 1, so the camera starts in place.
 */
#include "game/player/MapPreviewFlight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/maps/MapManager.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"

namespace qorm {

bool MapPreviewFlight::StructureBounds(glm::vec3& lo, glm::vec3& hi) {
  // Inverted extremes make the first position found replace both corners; they stay in lo and hi
  // when the result is false.
  lo = glm::vec3(1e30f);
  hi = glm::vec3(-1e30f);
  bool any = false;
  if (DebriManager* dm = DebriManager::instance)
    for (const Ref<Destructable>& d : dm->destructableList)
      if (Destructable* b = d.Get(); b && b->gameObject()->activeInHierarchy()) {
        const glm::vec3 p = b->transform().position();
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        any = true;
      }
  if (any) {
    lo -= glm::vec3(1);  // block centres: pad by about half a block
    hi += glm::vec3(1);
    return true;
  }
  if (MapManager* mm = MapManager::instance)
    if (GameObject* root = mm->ShownObject()) {
      // Blocks not registered yet: the root's children still show where the map stands.
      for (Transform* c : root->transform().children()) {
        const glm::vec3 p = c->position();
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        any = true;
      }
      if (any) return true;
      const glm::vec3 p = root->transform().position();
      lo = p - glm::vec3(8, 0, 8);
      hi = p + glm::vec3(8, 8, 8);
      return true;
    }
  return false;
}

void MapPreviewFlight::OnEnable() {
  // The huge age forces a bounds read at once, and a share of 1 copies the targets without easing.
  sinceBounds_ = 1e9f;
  Apply(1);
}

void MapPreviewFlight::Update() {
  // The cap keeps one long frame from swinging the camera far along its circle.
  const float dt = std::min(Time::unscaledDeltaTime(), 0.1f);
  time_ += dt * speed;
  angle += degreesPerSecond * speed * dt;
  if (angle > 360) angle -= 360;
  Apply(std::clamp(dt * 1.5f, 0.0f, 1.0f));
}

void MapPreviewFlight::Apply(float smoothing) {
  sinceBounds_ += Time::unscaledDeltaTime();
  if (sinceBounds_ >= boundsRefresh) {
    sinceBounds_ = 0;
    glm::vec3 lo, hi;
    // If no bounds are found, the previous targets stay and the next attempt waits another
    // boundsRefresh.
    if (StructureBounds(lo, hi)) {
      lo.y = std::min(lo.y, 0.0f);  // the structure stands on the ground
      targetCentre_ = (lo + hi) * 0.5f;
      targetHalf_ = glm::max((hi - lo) * 0.5f, glm::vec3(3));
    }
  }
  // Ease towards new bounds so a falling tower or a new map never makes the camera jump.
  centre_ += (targetCentre_ - centre_) * smoothing;
  halfSize_ += (targetHalf_ - halfSize_) * smoothing;

  const float horizontal = std::max(halfSize_.x, halfSize_.z);
  // Half sizes 10, 4, 10 with the default factors give 10 * 1.7 + 4 * 0.8 = 20.2, which beats
  // minDistance; the sine then varies it by 6 percent.
  const float radius = std::max(minDistance, horizontal * distanceFactor + halfSize_.y * 0.8f) *
                       (1.0f + 0.06f * std::sin(time_ * 0.23f));
  const float height = std::max(4.0f, (centre_.y + halfSize_.y) * heightFactor + radius * 0.22f) +
                       1.2f * std::sin(time_ * 0.17f);
  const float a = glm::radians(angle);
  const glm::vec3 pos = centre_ + glm::vec3(std::sin(a) * radius, 0, std::cos(a) * radius);
  Transform& t = transform();
  t.SetPosition({pos.x, height, pos.z});
  t.LookAt(centre_ + glm::vec3(0, -halfSize_.y * 0.15f, 0));
}

}  // namespace qorm
