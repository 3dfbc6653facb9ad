#pragma once
// An explosion's light and particles. It asks the VFX manager for a strength that falls with the
// crowd of visuals near it and its distance from the camera, and is dropped at zero.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"

namespace qorm {

class ExplosionVisualization : public Component {
  QORM_COMPONENT(ExplosionVisualization)
 public:
  glm::vec3 position{0};
  Ref<GameObject> mylight;
  float radius = 0;
  float duration = 0;
  float stTime = 0;
  float multiplier = 1;
  Curve curve;
  // Children from index 2 on (smoke, sparks, ...) are sized for this radius in the template and
  // scaled to the real one; their particle counts follow the granted strength.
  float templateRadius = 3;

  void SetExplosion(float radius, float _duration);
  void ShutDown(bool instant);
  float Weight() const;
  void ReWeight(float delta);
  float Radius() const { return radius; }
  Routine Dissolver(float time);
  void OnDestroy() override;

 private:
  bool listed_ = false;
  void Unlist();
  void DetachSounds();
};

}  // namespace qorm
