/*
 * Scores each new explosion visual against the ones still listed and against the main camera. A
 * visual scoring above 0 is listed and weakens later ones until RemoveExplosion takes it out; a
 * result of 0 or less means it was dropped.
 */
#include "game/weapons/VFXManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/weapons/ExplosionVisualization.h"

namespace qorm {

VFXManager* VFXManager::instance = nullptr;

VFXManager::~VFXManager() {
  if (instance == this) instance = nullptr;
}

void VFXManager::Awake() {
  instance = this;
  explosionVisualList.reserve(64);
}

float VFXManager::ExplosionApprove(ExplosionVisualization* expl) {
  float m = 1;
  const glm::vec3 p = expl->transform().position();
  const float er = expl->Radius();
  for (const Ref<ExplosionVisualization>& ref : explosionVisualList) {
    ExplosionVisualization* v = ref.Get();
    if (!v) continue;
    if (v == expl) {
      Log::Error("Similar ", expl->gameObject()->name);
      continue;
    }
    const float d = glm::distance(v->position, p);
    // A visual at exactly the same point is skipped, since the overlap formula divides by d.
    if (d == 0) continue;
    // Every other listed visual costs a little however far away it is: radius 9 gives a factor of
    // 0.96.
    m *= 1 - std::sqrt(v->Radius()) / 75;
    if (d <= v->Radius() + er) {
      // Radii of 5 and 5 at distance 10 with weight 5 give q = 0.2, a factor of about 0.55.
      const float q = ((v->Radius() + er) / d) * (v->Weight() / er) * 0.2f;
      m *= std::clamp(1 - std::sqrt(q), 0.0f, 1.0f);
    }
    if (m <= 0) {
      ++visualsDropped;
      return 0;
    }
  }
  if (Camera* cam = Camera::main()) {
    // The first two radii of camera distance cost nothing. 100 units beyond them leave about 0.62,
    // and from about 412 the result is negative.
    const float c = std::clamp(glm::distance(cam->transform().position(), p) - 2 * er, 0.0f, 99999.0f);
    m *= 1 - std::pow(c, 0.68f) / 60;
  }
  if (m > 0) {
    explosionVisualList.push_back(expl);
    ++visualsApproved;
  } else {
    ++visualsDropped;
  }
  return m;
}

void VFXManager::RemoveExplosion(ExplosionVisualization* expl) {
  for (size_t i = 0; i < explosionVisualList.size(); ++i) {
    ExplosionVisualization* v = explosionVisualList[i].Get();
    if (v == expl || !v) {
      explosionVisualList.erase(explosionVisualList.begin() + static_cast<long>(i));
      if (v == expl) return;
      // Dead entries met on the way are removed too. At index 0 the unsigned decrement wraps, and
      // the loop's increment brings it back to 0.
      --i;
    }
  }
}

GameObject* VFXManager::GetEmbers(int) const { return embers.empty() ? nullptr : embers[0].Get(); }

}  // namespace qorm
