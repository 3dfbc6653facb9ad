/*
 * Shapes four particle emitters into flames, a bright core, embers and smoke, scaled to a burning
 * body's half extents, and later fades such a set out. The setup functions write starting values;
 * while the fire burns, Flammable drives the rate and size multipliers and the flame radii on top
 * of them. When the flames are to go, FireFade is added to the effects object, takes the
 * multipliers it finds there as its starting point and lowers them to zero. It then destroys that
 * object itself, so the owner lets go of it first.
 */
#include "engine/fire/detail/FireEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"

namespace qorm {
namespace fire {

namespace {
// Body size in units, kept within what one emitter can fill.
float SizeOf(const glm::vec3& half) { return std::clamp(std::max({half.x, half.y, half.z}) * 2.0f, 0.25f, 3.0f); }
}  // namespace

// Every emitter is a cone on its object's forward axis, which the body keeps pointing up: a disc
// over the body's top that the flames rise from.
void SetupFlames(ParticleSystem& ps, const glm::vec3& half) {
  // Size grows with the body while speed and lifetime grow with its square root, so their product,
  // roughly the height a flame climbs, keeps step with the size. For s = 2.25, tall is 1.5 and the
  // longest lifetime 0.95 * 1.5 = 1.43 s.
  const float s = SizeOf(half), tall = std::sqrt(s);
  ps.shape = ParticleShape::Cone;
  ps.angle = 14.0f;
  // Holds until UpdateEffects replaces it with a radius that follows how far the fire has crawled.
  ps.radius = 0.9f * std::max(half.x, half.z);
  ps.startLifetime = {0.5f * tall, 0.95f * tall};
  ps.startSpeed = {0.6f * tall, 1.1f * tall};
  ps.startSize = {0.45f * s, 0.75f * s};
  // Hot gas speeds up as it rises, whichever way the body tumbles.
  ps.gravityModifier = -0.12f;
  ps.drag = 0.8f;
  ps.startColor = {1.0f, 0.52f, 0.10f, 1.0f};
  ps.startColorMax = {1.0f, 0.66f, 0.18f, 1.0f};
  ps.colorOverLifetimeEnabled = true;
  // Alpha is zero at both ends, so flames neither pop in at the base nor vanish abruptly at the
  // tip.
  ps.colorOverLifetime.keys = {{0.00f, {1.0f, 1.0f, 1.0f, 0.0f}},
                               {0.12f, {1.0f, 1.0f, 1.0f, 0.95f}},
                               {0.50f, {1.0f, 0.70f, 0.55f, 0.80f}},
                               {0.80f, {0.70f, 0.25f, 0.15f, 0.40f}},
                               {1.00f, {0.35f, 0.10f, 0.06f, 0.0f}}};
  // Tongues: full just above the base, thin at the tip.
  ps.sizeOverLifetimeEnabled = true;
  ps.sizeOverLifetime = Curve{{{0.0f, 0.75f}, {0.2f, 1.0f}, {1.0f, 0.2f}}};
  ps.rateOverTime = 80.0f;
  // At a rate multiplier of 1 a body one unit across keeps about 80 * 0.73 = 58 flames alive.
  // Larger bodies raise the multiplier, and this cap bounds them.
  ps.maxParticles = 220;
  ps.blend = BlendMode::Transparent;
  ps.softness = 0.9f;
}

// Narrower, slower and shorter lived than SetupFlames, so the core stays low inside the flames
// and, being additive, brightens them from within.
void SetupFlameCore(ParticleSystem& ps, const glm::vec3& half) {
  const float s = SizeOf(half), tall = std::sqrt(s);
  ps.shape = ParticleShape::Cone;
  ps.angle = 12.0f;
  ps.radius = 0.7f * std::max(half.x, half.z);
  ps.startLifetime = {0.25f * tall, 0.5f * tall};
  ps.startSpeed = {0.4f * tall, 0.8f * tall};
  ps.startSize = {0.35f * s, 0.6f * s};
  ps.gravityModifier = -0.10f;
  ps.drag = 0.8f;
  ps.startColor = {1.0f, 0.85f, 0.45f, 0.8f};
  ps.startColorMax = {1.0f, 0.65f, 0.22f, 0.8f};
  ps.colorOverLifetimeEnabled = true;
  ps.colorOverLifetime.keys = {{0.0f, {1.0f, 1.0f, 1.0f, 0.0f}},
                               {0.15f, {1.0f, 1.0f, 1.0f, 1.0f}},
                               {0.6f, {1.0f, 0.70f, 0.45f, 0.6f}},
                               {1.0f, {0.8f, 0.30f, 0.10f, 0.0f}}};
  ps.sizeOverLifetimeEnabled = true;
  ps.sizeOverLifetime = Curve{{{0.0f, 0.8f}, {0.3f, 1.0f}, {1.0f, 0.3f}}};
  ps.rateOverTime = 70.0f;
  ps.maxParticles = 140;
  ps.blend = BlendMode::Additive;
  ps.softness = 0.9f;
}

void SetupEmbers(ParticleSystem& ps, const glm::vec3& half) {
  const float s = SizeOf(half);
  ps.shape = ParticleShape::Cone;
  ps.angle = 35.0f;
  ps.radius = 0.8f * std::max(half.x, half.z);
  ps.startLifetime = {0.7f, 1.5f};
  ps.startSpeed = {0.8f, 1.8f};
  // The root of s runs from 0.5 to 1.73 over its whole range, so sparks on a big body stay small
  // beside its flames.
  ps.startSize = {0.025f * std::sqrt(s), 0.055f * std::sqrt(s)};
  ps.gravityModifier = -0.06f;
  ps.drag = 0.6f;
  ps.startColor = {1.0f, 0.85f, 0.40f, 1.0f};
  ps.startColorMax = {1.0f, 0.45f, 0.10f, 1.0f};
  ps.colorOverLifetimeEnabled = true;
  ps.colorOverLifetime.keys = {{0.0f, {1, 1, 1, 1}}, {0.7f, {1.0f, 0.6f, 0.4f, 0.8f}}, {1.0f, {0.6f, 0.2f, 0.1f, 0.0f}}};
  ps.rateOverTime = 7.0f;
  ps.maxParticles = 50;
  ps.blend = BlendMode::Additive;
  ps.softness = 0.35f;
}

void SetupSmoke(ParticleSystem& ps, const glm::vec3& half, float opacity) {
  const float s = SizeOf(half);
  ps.shape = ParticleShape::Cone;
  ps.angle = 20.0f;
  ps.radius = 0.5f * std::max(half.x, half.z);
  ps.startLifetime = {2.0f, 3.4f};
  ps.startSpeed = {0.5f, 0.9f};
  ps.startSize = {0.5f * s, 0.8f * s};
  ps.gravityModifier = -0.03f;
  ps.drag = 0.4f;
  const float a = std::clamp(opacity, 0.0f, 1.0f);
  ps.startColor = {0.09f, 0.08f, 0.075f, a};
  ps.startColorMax = {0.15f, 0.135f, 0.12f, a};
  ps.colorOverLifetimeEnabled = true;
  // Thick and dark over the flames, thinning and paling as it spreads.
  ps.colorOverLifetime.keys = {{0.0f, {1.0f, 1.0f, 1.0f, 0.0f}},
                               {0.15f, {1.0f, 1.0f, 1.0f, 1.0f}},
                               {0.6f, {1.4f, 1.35f, 1.3f, 0.6f}},
                               {1.0f, {1.9f, 1.85f, 1.8f, 0.0f}}};
  ps.sizeOverLifetimeEnabled = true;
  ps.sizeOverLifetime = Curve::Linear(0.6f, 2.6f);
  ps.rateOverTime = 11.0f;
  ps.maxParticles = 120;
  ps.blend = BlendMode::Transparent;
  ps.softness = 1.0f;
}

// Remembers the multipliers in force when the fade begins, so a half-grown fire fades from its own
// level and does not flare up first. The search includes children because the smoke sits on one.
void FireFade::Start() {
  std::vector<ParticleSystem*> systems;
  gameObject()->GetComponentsInChildren(systems);
  for (size_t i = 0; i < systems.size() && i < static_cast<size_t>(kMaxSystems); ++i) {
    systems_[i] = systems[i];
    startRates_[i] = systems[i]->rateOverTimeMultiplier;
  }
  if (auto* a = gameObject()->GetComponent<AudioSource>()) {
    audio_ = a;
    startVolume_ = a->volume();
  }
}

void FireFade::Update() {
  age_ += Time::deltaTime();
  // Stays 1 during hold, then falls in a straight line to 0. With hold 0.6 and fade 1.4, an age of
  // 1.3 s gives 0.5. The floor on fade avoids dividing by zero.
  const float k = age_ <= hold ? 1.0f : 1.0f - std::clamp((age_ - hold) / std::max(fade, 1e-3f), 0.0f, 1.0f);
  bool alive = false;
  for (int i = 0; i < kMaxSystems; ++i) {
    ParticleSystem* p = systems_[i].Get();
    if (!p) continue;
    p->rateOverTimeMultiplier = startRates_[i] * k;
    // Particles already in the air live out their time after emission stops, which is why IsAlive
    // is still asked below.
    if (k <= 0.0f && p->isEmitting()) p->Stop(false);
    alive |= p->IsAlive();
  }
  if (AudioSource* a = audio_.Get()) {
    a->SetVolume(startVolume_ * k);
    if (k <= 0.0f && a->isPlaying()) a->Stop();
  }
  // Waits for the last particle, but no longer than 5 s past the end of the fade, so a system that
  // stays alive cannot keep the object around.
  if ((k <= 0.0f && !alive) || age_ > hold + fade + 5.0f) gameObject()->scene()->Destroy(gameObject());
}

}  // namespace fire
}  // namespace qorm
