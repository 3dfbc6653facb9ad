#pragma once
// Turns detonation requests into damage volumes once a frame, merging nearby requests of the
// same frame and breakers that have only just fired into one larger explosion, and keeps the
// camera shake of what it spawned.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class Gun;
class Breaker;

struct ExplosionToSpawn {
  int radius = 0;
  int force = 0;
  int duration = 0;
  glm::vec3 position{0};
  Gun* gun = nullptr;
};

struct ShakeSource {
  int force = 0;
  float duration = 0;
  float startTime = 0;
  glm::vec3 position{0};
  bool operator==(const ShakeSource&) const = default;
};

class ExplosionManager : public Component {
  QORM_COMPONENT(ExplosionManager)
 public:
  static ExplosionManager* instance;

  float _combineDistanceProportion = 0.4f;
  float _combineMaxTimeProportion = 0.1f;
  std::vector<Ref<Breaker>> breakers;
  std::vector<ExplosionToSpawn> explosionsToSpawn;
  float shakeSpeed = 10;
  float shakeAmplitude = 0.5f;
  float shakeDistance = 25;
  std::vector<ShakeSource> shakeSources;
  float _shakeness = 0;

  // Counters for scenarios, tests and benchmarks.
  int requests = 0;        // ProcessNewExplosion calls
  int merges = 0;          // requests folded into a queued request or a fresh breaker
  int breakersSpawned = 0;

  // Until the player's camera controller adds GetShakeOffsets to its own pose, the manager turns
  // the main camera by them itself (re-based whenever someone else has moved the camera).
  bool applyShakeToMainCamera = true;

  ~ExplosionManager() override;
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  void ProcessNewExplosion(int radius, int force, int duration, const glm::vec3& position, Gun* gun);
  Breaker* SpawnBreaker(int radius, int force, int duration, const glm::vec3& position, Gun* gun);
  void ClearEmpty();
  void ClearBreakers();
  glm::vec3 GetShakeOffsets();
  float CalculateShake();

  // The radius (tenths) of one sphere holding both volumes, radii in world units.
  static int VolumeMerge(float a, float b);
  // Where the camera's shake is measured from (the player's fire point, else the main camera).
  static glm::vec3 FirePoint();

 private:
  glm::quat cameraBase_{1, 0, 0, 0};
  glm::quat cameraWritten_{1, 0, 0, 0};
  bool cameraShaken_ = false;
};

}  // namespace qorm
