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

void SetupFlames(ParticleSystem& ps, const glm::vec3& half) {
  const float s = SizeOf(half), tall = std::sqrt(s);
  ps.shape = ParticleShape::Sphere;
  ps.radius = 0.75f * std::max(half.x, half.z);
  ps.startLifetime = {0.45f * tall, 0.95f * tall};
  ps.startSpeed = {0.1f, 0.45f};
  ps.startSize = {0.32f * s, 0.62f * s};
  // Hot gas rises whichever way the body tumbles.
  ps.gravityModifier = -0.17f;
  ps.drag = 0.9f;
  ps.startColor = {1.0f, 0.80f, 0.38f, 0.85f};
  ps.startColorMax = {1.0f, 0.48f, 0.12f, 0.85f};
  ps.colorOverLifetimeEnabled = true;
  ps.colorOverLifetime.keys = {{0.00f, {1.0f, 1.0f, 1.0f, 0.0f}},
                               {0.08f, {1.0f, 1.0f, 1.0f, 1.0f}},
                               {0.40f, {1.0f, 0.72f, 0.50f, 0.80f}},
                               {0.75f, {0.85f, 0.34f, 0.18f, 0.40f}},
                               {1.00f, {0.40f, 0.10f, 0.05f, 0.0f}}};
  // Tongues: full just above the base, thin at the tip.
  ps.sizeOverLifetimeEnabled = true;
  ps.sizeOverLifetime = Curve{{{0.0f, 0.65f}, {0.25f, 1.0f}, {1.0f, 0.2f}}};
  ps.rateOverTime = 70.0f;
  ps.maxParticles = 260;
  ps.blend = BlendMode::Additive;
  ps.softness = 0.85f;
}

void SetupEmbers(ParticleSystem& ps, const glm::vec3& half) {
  const float s = SizeOf(half);
  ps.shape = ParticleShape::Hemisphere;
  ps.radius = 0.7f * std::max(half.x, half.z);
  ps.startLifetime = {0.7f, 1.6f};
  ps.startSpeed = {0.6f, 1.7f};
  ps.startSize = {0.025f * std::sqrt(s), 0.06f * std::sqrt(s)};
  ps.gravityModifier = -0.10f;
  ps.drag = 0.5f;
  ps.startColor = {1.0f, 0.85f, 0.40f, 1.0f};
  ps.startColorMax = {1.0f, 0.45f, 0.10f, 1.0f};
  ps.colorOverLifetimeEnabled = true;
  ps.colorOverLifetime.keys = {{0.0f, {1, 1, 1, 1}}, {0.7f, {1.0f, 0.6f, 0.4f, 0.8f}}, {1.0f, {0.6f, 0.2f, 0.1f, 0.0f}}};
  ps.rateOverTime = 9.0f;
  ps.maxParticles = 60;
  ps.blend = BlendMode::Additive;
  ps.softness = 0.35f;
}

void SetupSmoke(ParticleSystem& ps, const glm::vec3& half, float opacity) {
  const float s = SizeOf(half);
  ps.shape = ParticleShape::Hemisphere;
  ps.radius = 0.5f * std::max(half.x, half.z);
  ps.startLifetime = {2.0f, 3.4f};
  ps.startSpeed = {0.25f, 0.55f};
  ps.startSize = {0.45f * s, 0.8f * s};
  ps.gravityModifier = -0.06f;
  ps.drag = 0.35f;
  const float a = std::clamp(opacity, 0.0f, 1.0f);
  ps.startColor = {0.10f, 0.09f, 0.085f, a};
  ps.startColorMax = {0.16f, 0.145f, 0.13f, a};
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
  const float k = age_ <= hold ? 1.0f : 1.0f - std::clamp((age_ - hold) / std::max(fade, 1e-3f), 0.0f, 1.0f);
  bool alive = false;
  for (int i = 0; i < kMaxSystems; ++i) {
    ParticleSystem* p = systems_[i].Get();
    if (!p) continue;
    p->rateOverTimeMultiplier = startRates_[i] * k;
    if (k <= 0.0f && p->isEmitting()) p->Stop(false);
    alive |= p->IsAlive();
  }
  if (AudioSource* a = audio_.Get()) {
    a->SetVolume(startVolume_ * k);
    if (k <= 0.0f && a->isPlaying()) a->Stop();
  }
  if ((k <= 0.0f && !alive) || age_ > hold + fade + 5.0f) gameObject()->scene()->Destroy(gameObject());
}

}  // namespace fire
}  // namespace qorm
