#pragma once
// ParticleSystem: CPU-simulated particles drawn as soft round camera-facing billboards.
// Time follows the scaled game clock times simulationSpeed; every "Multiplier" field scales its
// module the way effects code expects (emission rate, start lifetime, size over lifetime).
// Units: metres, seconds, particles a second. Threading: main thread only.
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/detail/Registry.h"

namespace qorm {

struct MinMax {
  float min = 1.0f, max = 1.0f;
  MinMax() = default;
  MinMax(float v) : min(v), max(v) {}
  MinMax(float lo, float hi) : min(lo), max(hi) {}
};

// Piecewise-linear curve over 0..1; no keys reads 1.
struct Curve {
  std::vector<glm::vec2> keys;  // (time, value), ascending time
  float Evaluate(float t) const;
  static Curve Linear(float from, float to) { return Curve{{{0.0f, from}, {1.0f, to}}}; }
};

// Piecewise-linear colour ramp over 0..1; no keys reads white.
struct Gradient {
  std::vector<std::pair<float, glm::vec4>> keys;
  glm::vec4 Evaluate(float t) const;
};

enum class ParticleShape : int32_t {
  Sphere = 0,      // random directions from a sphere of `radius`
  Hemisphere = 1,  // upper half (+Y)
  Cone = 2,        // along the object's forward (+Z), spread by `angle` degrees
};

class ParticleSystem : public Component {
  QORM_COMPONENT(ParticleSystem)
 public:
  // Main module.
  bool looping = true;
  bool playOnAwake = true;
  float duration = 5.0f;  // seconds of emission per loop
  MinMax startLifetime{1.0f};
  float startLifetimeMultiplier = 1.0f;
  MinMax startSpeed{5.0f};
  MinMax startSize{1.0f};
  glm::vec4 startColor{1.0f};
  glm::vec4 startColorMax{-1.0f};  // when x >= 0: each particle picks between startColor and this
  float gravityModifier = 0.0f;
  float simulationSpeed = 1.0f;
  float drag = 0.0f;  // fraction of speed lost per second
  int maxParticles = 1000;
  bool worldSpace = true;
  // Emission.
  float rateOverTime = 10.0f;  // particles per second while playing
  float rateOverTimeMultiplier = 1.0f;
  struct Burst {
    float time = 0.0f;
    int count = 10;
  };
  std::vector<Burst> bursts;  // ascending time, within one loop
  // Shape.
  ParticleShape shape = ParticleShape::Cone;
  float radius = 0.5f;
  float angle = 25.0f;
  // Size and colour over lifetime.
  bool sizeOverLifetimeEnabled = false;
  Curve sizeOverLifetime;
  float sizeOverLifetimeMultiplier = 1.0f;
  bool colorOverLifetimeEnabled = false;
  Gradient colorOverLifetime;
  // Look.
  BlendMode blend = BlendMode::Additive;
  float softness = 0.6f;  // 0 hard disc .. 1 fully soft falloff
  uint32_t seed = 0;      // 0: a seed from the instance id

  void Play();
  // Stops emitting; existing particles live out their lifetime unless clear.
  void Stop(bool clear = false);
  void Clear();
  void Emit(int count);
  // Advances by `dt` seconds of particle time (already multiplied by simulationSpeed).
  void Simulate(float dt);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  // Playing or still showing particles.
  bool IsAlive() const { return playing_ || count_ > 0; }
  int particleCount() const { return count_; }
  float time() const { return time_; }

  // Fewer particles at the lowered quality level (set by the renderer).
  static void SetQualityScale(float scale);
  static float qualityScale();

  struct Particle {
    glm::vec3 position;
    float age;
    glm::vec3 velocity;
    float lifetime;
    glm::vec4 color;
    float size;
  };
  const Particle* particles() const { return particles_.data(); }

  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  ~ParticleSystem() override;

  static const std::vector<ParticleSystem*>& all() { return detail::Registry<ParticleSystem>::List(); }

 private:
  friend struct ParticleSlotOf;
  float Random01();
  void SpawnOne();
  std::vector<Particle> particles_;
  int count_ = 0;
  bool playing_ = false, emitting_ = false;
  float time_ = 0.0f, emitDebt_ = 0.0f;
  size_t nextBurst_ = 0;
  uint32_t rng_ = 0;
  detail::RegistrySlot slot_;
};

// LineRenderer: a camera-facing ribbon through its points (lightning bolts, beams, aim lines).
class LineRenderer : public Component {
  QORM_COMPONENT(LineRenderer)
 public:
  std::vector<glm::vec3> positions;
  bool useWorldSpace = true;  // false: points are in the object's local space
  float startWidth = 0.1f, endWidth = 0.1f;
  glm::vec4 startColor{1.0f}, endColor{1.0f};
  float intensity = 1.0f;  // brightness multiplier (glows above 1 when additive)
  BlendMode blend = BlendMode::Additive;

  void SetPositions(const std::vector<glm::vec3>& points) { positions = points; }
  void SetPosition(size_t i, const glm::vec3& p) {
    if (i < positions.size()) positions[i] = p;
  }
  size_t positionCount() const { return positions.size(); }
  void SetPositionCount(size_t n) { positions.resize(n, positions.empty() ? glm::vec3(0) : positions.back()); }

  static const std::vector<LineRenderer*>& all() { return detail::Registry<LineRenderer>::List(); }
  void OnEnable() override;
  void OnDisable() override;
  ~LineRenderer() override;

 private:
  friend struct LineSlotOf;
  detail::RegistrySlot slot_;
};

}  // namespace qorm
