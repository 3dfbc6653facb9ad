#pragma once
// Decides when a placed weapon goes off: on a hard enough contact, after a delay, or at its time
// on the detonation stopwatch; then asks the explosion manager or places a damage volume.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;

class Charge : public Component {
  QORM_COMPONENT(Charge)
 public:
  Gun* gun = nullptr;
  float detonationForce = 25;
  float detonationTime = 2;
  int radius = 0;
  int force = 0;
  int duration = 0;
  Ref<GameObject> visualizer;

  void Initialize(Gun* _gun);
  void FinalInit();
  void StartTimer();
  void StopTimer();
  Routine DetonationTimer();
  void Detonate();
  bool GetGunHitPoint(const Gun* gun, glm::vec3& spawnpos, glm::quat& spawnRot) const;
  void PreviewExpl(bool preview);
  void VisualizeRadius();
  void DisableVisualizationRadius();
  void OnCollisionEnter(const Collision& collision) override;

  bool detonated() const { return detonated_; }
  static int detonations;  // every charge gone off

 private:
  bool detonated_ = false;
  RoutineHandle timer_;
};

}  // namespace qorm
