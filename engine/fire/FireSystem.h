#pragma once
// FireSystem: drives every fire of one scene from a single Update, so an unlit flammable body
// costs nothing per frame and a burning one a few float updates.
//
// It lives on a root object named "FireSystem" that the first Flammable of a scene creates;
// leave that object alone (destroying it stops every fire of the scene).
// Per frame (scaled time): advance burning bodies, then every spreadInterval seconds test the
// flame areas of burning bodies against the unlit ones (a uniform grid over the unlit bodies'
// centres), then call due flame-trigger listeners, then flicker the animated burning looks.
// Units: seconds of scaled game time, metres. Threading: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class Scene;
class Flammable;
class FlameTrigger;
class Material;
class AudioSource;

class FireSystem : public Component {
  QORM_COMPONENT(FireSystem)
 public:
  // Seconds of game time between spread checks.
  static constexpr float kSpreadInterval = 0.1f;
  // How far beyond its flame area a fire reaches (so touching bodies count).
  static constexpr float kFlameReach = 0.05f;
  // A fire whose flames are weaker than this (late burn-out) no longer spreads.
  static constexpr float kMinSpreadStrength = 0.15f;
  // Crackle loops a scene plays at once; more fires in one place sound no different.
  static constexpr size_t kMaxCrackles = 16;

  FireSystem() = default;
  FireSystem(const FireSystem&) : FireSystem() {}  // a copy drives nothing

  // The scene's fire system, created on first use; Find never creates one.
  static FireSystem* For(Scene& scene);
  static FireSystem* Find(Scene& scene);

  size_t flammableCount() const { return all_.size(); }
  size_t burningCount() const { return burning_.size(); }
  // Game seconds this system has run.
  double clock() const { return clock_; }
  // Spread checks run so far and the box tests the last one did (for benchmarks).
  uint64_t spreadTicks() const { return tick_; }
  size_t lastPairTests() const { return lastTests_; }

  void Update() override;
  void OnDestroy() override;

 private:
  friend class Flammable;
  void Add(Flammable* f);
  void Remove(Flammable* f);
  void StartBurning(Flammable* f);
  void StopBurning(Flammable* f);
  void Arm(FlameTrigger* t);
  void AnimateLook(const std::shared_ptr<Material>& m);
  // True while the scene plays fewer crackle loops than it may.
  bool TakeCrackleSlot();
  void AddCrackle(AudioSource* a);
  void Spread(float elapsed);
  void RunTriggers();
  void FlickerLooks();

  struct Box {
    glm::vec3 min, max;
  };
  std::vector<Flammable*> all_, burning_;
  std::vector<Ref<FlameTrigger>> triggers_;
  std::vector<Ref<FlameTrigger>> due_;
  struct Animated {
    std::weak_ptr<Material> material;
    glm::vec3 baseEmissive;
  };
  std::vector<Animated> animated_;
  std::vector<Ref<AudioSource>> crackles_;
  // Spread scratch, kept between ticks so a tick allocates nothing once warmed up.
  std::vector<Flammable*> targets_;
  std::vector<Box> targetBoxes_;
  std::vector<std::pair<uint64_t, uint32_t>> cells_;  // (cell key, target index), sorted
  std::vector<uint32_t> bigTargets_;
  std::vector<Box> sourceBoxes_;
  std::vector<Flammable*> sources_;
  double clock_ = 0;
  float sinceSpread_ = 0;
  uint64_t tick_ = 0;
  size_t lastTests_ = 0;
};

}  // namespace qorm
