#pragma once
// The fire simulation: burnable bodies that catch fire, spread it to what their flames touch,
// burn out, and show it (flames, smoke, crackle, burning and burnt looks).
//
//   auto* f = block->AddComponent<Flammable>();
//   f->flameColliders.emplace_back(block->GetComponent<BoxCollider>());
//   f->IgniteFromCenter();
//
// Life of a fire, all on scaled game time (nothing moves while timeScale is 0):
//   unlit -> on fire: timeOnFire grows; fireSpread grows by fireCrawlSpeed units a second and the
//   flames cover the body once it reaches the body's radius; flames and smoke grow with both.
//   timeOnFire >= burnOutStart: burn-out, the flames fade over burnOutLength seconds.
//   timeOnFire >= burnOutStart + burnOutLength: burnt out (onFire false, burntOut true).
//   Extinguish() at any time: onFire false, extinguished true; it can be lit again.
//
// Spreading: about ten times a second every burning body's flame area (the world boxes of its
// flameColliders, or its renderer's bounds without any) is tested against the flame areas of
// the unlit flammable bodies in the scene. A body touched by flames builds up exposure (it cools
// down again at the same rate when nothing touches it) and catches fire once the exposure reaches
// its ignitionTime / fireCrawlSpeed seconds. Burnt-out bodies never catch again by spreading.
//
// Looks (RefreshShaders, also applied by the simulation as the stage changes): the body's
// MeshRenderer (on the same object) keeps its own materials until the fire starts, blends into
// the burning look over the first fifth of burnOutStart, keeps it (the animated one when
// materialAnimation and FireSettings::shaderAnimation are on), and blends into the burnt look
// during burn-out. A fire put out early leaves the body charred by how far it had burnt; the
// original materials only come back when timeOnFire is set back to 0.
//
// Copies (Instantiate) keep the settings and the stage but are not on fire.
// A Flammable added to an object also adds the scene's FireSystem (see FireSystem.h) on first use.
// Units: seconds of scaled game time, metres. Threading: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class BoxCollider;
class GameObject;
class Material;
class Texture;
class AudioClip;
class FireSystem;
class ParticleSystem;
class AudioSource;

struct FireSettings {
  // Animated burning look (a flickering glow); off uses the still burning look.
  static bool shaderAnimation;
  // Scales the flame, ember and smoke particles; 0 turns the particle effects off.
  static float effectMultiplier;
  // The charred wood look given to burnt bodies (set it to override).
  static std::shared_ptr<Material> burntWoodMaterial;
  // burntWoodMaterial, built from the procedural "burnt" look when first asked.
  static std::shared_ptr<Material> BurntWoodMaterial();
  // The fire's own textures, made in code: "burning", "burning_glow" (the ember mask) and
  // "burnt"; cached, null for any other name.
  static std::shared_ptr<Texture> LookTexture(const std::string& name);
  // A fresh material for "burning" (glowing embers) or "burnt" (charred); null for any other name.
  static std::shared_ptr<Material> NewLook(const std::string& name);
  // The crackle and roar loop of a fire (4 s, mono, 44.1 kHz), made in code: its samples, and
  // the clip every fire shares (made on first use).
  static std::vector<float> CrackleSamples();
  static std::shared_ptr<AudioClip> CrackleClip();
};

class Flammable final : public Component {
  QORM_COMPONENT(Flammable)
 public:
  bool materialAnimation = true;
  float fireCrawlSpeed = 1.0f;  // units a second the flames crawl over the body; also speeds up catching
  float ignitionTime = 0.5f;    // seconds of flame contact (at crawl speed 1) before this body catches
  float burnOutStart = 10.0f;   // time on fire when the flames start dying down
  float burnOutLength = 5.0f;   // seconds the burn-out lasts
  float smokeOpacity = 0.5f;
  std::vector<Ref<BoxCollider>> flameColliders;
  float fireSpread = 0.0f;  // how far the flames have crawled over the body, in units
  float timeOnFire = 0.0f;
  std::shared_ptr<Material> burningAnimatedMaterial, burningMaterial, burntMaterial;  // null: the defaults
  float soundVolume = 0.15f;

  Flammable() = default;
  Flammable(const Flammable& other);
  ~Flammable() override;

  bool onFire() const { return onFire_; }
  bool extinguished() const { return extinguished_; }
  bool burntOut() const { return burntOut_; }
  // timeOnFire / (burnOutStart + burnOutLength), 0..1.
  float BurnState() const;
  // Strength of the flames now, 0..1: grows as they cover the body, falls during burn-out.
  float FlameStrength() const;
  // Seconds of flame contact gathered towards catching fire.
  float exposure() const { return exposure_; }

  // Sets the body alight (a burnt-out body starts a fresh fire). Does nothing while on fire.
  void IgniteFromCenter();
  // Applies the look of the current stage to the body's renderer.
  void RefreshShaders();
  // Hands the flames, smoke and crackle over to the body's parent (the scene root without one):
  // they burn on briefly by themselves, fade out and destroy themselves (meant for a body about
  // to be destroyed). The body burns on without effects until its next ignition.
  void DetachFireEffects();
  void Extinguish();

  // World box of the flame area (the flame colliders, else the renderer, else a unit box).
  void FlameBounds(glm::vec3& min, glm::vec3& max) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class FireSystem;
  enum class Cause { Direct, Spread };
  void Ignite(Cause cause);
  void Advance(float dt);  // called by the fire system for burning bodies
  void EnsureEffects();
  void UpdateEffects();
  void PlaceEffects(bool force);
  void StopEffects(float fade);
  void ApplyLook(bool force);
  int LookStage() const;
  void Register();
  void Unregister();

  bool onFire_ = false, extinguished_ = false, burntOut_ = false;
  float exposure_ = 0.0f;
  double lastExposed_ = -1.0;  // fire clock of the last contact
  uint64_t spreadStamp_ = 0;   // spread tick that last touched this body
  int appliedStage_ = -1;
  bool hasOriginal_ = false;
  std::vector<std::shared_ptr<Material>> original_;
  float radius_ = 0.5f;        // largest half-size of the flame area, taken at ignition
  float flickerPhase_ = 0.0f;
  glm::vec3 half_{0.5f};        // world half-size of the flame area at ignition
  glm::vec3 localCenter_{0.0f};
  Ref<GameObject> effects_;  // child object holding flames, smoke and the crackle
  Ref<ParticleSystem> flames_, core_, embers_, smoke_;
  Ref<AudioSource> crackle_;
  Ref<FireSystem> system_;
  uint32_t allIndex_ = UINT32_MAX, burningIndex_ = UINT32_MAX;
};

// Calls its listeners `delay` seconds (scaled) after its body catches fire by spreading flames,
// once per ignition, from the fire system's update (never from inside IgniteFromCenter or a spread
// check). Direct ignitions (IgniteFromCenter) call them only when callOnDirectIgnition: whoever
// lights a body directly already knows it burns.
// Copies copy the listeners as they are. A listener that captured a Ref to a component of the
// copied tree follows the copy (Refs are remapped while a tree is copied); one that captured a
// raw `this` or pointer still points at the original, and whoever copies the body re-binds it.
class FlameTrigger : public Component {
  QORM_COMPONENT(FlameTrigger)
 public:
  float delay = 0.0f;
  std::vector<std::function<void()>> listeners;
  bool callOnDirectIgnition = false;

  FlameTrigger() = default;
  FlameTrigger(const FlameTrigger& other);
  bool pending() const { return pending_; }

 private:
  friend class FireSystem;
  friend class Flammable;
  bool pending_ = false;
  double dueTime_ = 0;  // fire clock
};

}  // namespace qorm
