/*
 * Does all its work on waking. It creates a thunder object of its own in the scene, not parented
 * to the bolt, then spreads its child transforms into a jagged column and hands their positions to
 * the line renderer on the last child. The bolt is destroyed one second later.
 */
#include "game/weapons/Lightning.h"

#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "game/weapons/VolumeController.h"

namespace qorm {

void Lightning::Awake() {
  Scene* s = gameObject()->scene();
  const glm::vec3 pos = transform().position();
  // The thunder: built inactive so the mixer sees its settings when it wakes.
  GameObject* snd = s->CreateObject("Thunder");
  snd->SetActive(false);
  snd->transform().SetPosition(pos);
  auto* src = snd->AddComponent<AudioSource>();
  src->clip = audioClip;
  src->playOnAwake = false;
  src->spatialBlend = 1;
  src->minDistance = 15;
  src->maxDistance = 400;
  auto* vc = snd->AddComponent<VolumeController>();
  vc->type = 2;
  vc->AS = src;
  snd->SetActive(true);

  deltaH = cloudsH - pos.y;
  transform().Rotate(glm::vec3(0, static_cast<float>(Random::Range(-180, 180)), 0), true);
  const size_t n = transform().childCount();
  std::vector<glm::vec3> points;
  points.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) {
    Transform* c = transform().GetChild(i);
    // The sideways spread grows with the square root of the index: child 0 stays in line, child 3
    // may move up to 1.5 either way.
    const float spread = std::sqrt(0.75f * static_cast<float>(i));
    const glm::vec3 p = c->position();
    // The last child stops one step below the clouds: with 10 children and deltaH 50 it rises by
    // 45.
    c->SetPosition({p.x + Random::Range(-spread, spread), p.y + deltaH * static_cast<float>(i) / static_cast<float>(n),
                    p.z + Random::Range(-spread, spread)});
    points.push_back(c->position());
  }
  // The last child draws the bolt through every child.
  if (n > 0)
    if (auto* line = transform().GetChild(n - 1)->gameObject()->GetComponent<LineRenderer>()) {
      // The points are world positions, so a local-space line would apply this object's transform
      // to them again.
      line->useWorldSpace = true;
      line->SetPositions(points);
    }
  if (GameObject* e = explosionTransform.Get()) e->transform().SetPosition(pos);
  s->Destroy(gameObject(), 1.0f);
}

}  // namespace qorm
