/*
 * Simulates particles on the CPU in a pool whose first count_ entries are the live ones. Awake
 * seeds the random generator and may start playback; Update then passes scaled frame time to
 * Simulate, which emits by rate and by burst through SpawnOne before it ages and moves the pool.
 * New particles therefore take part in the step that made them. Bursts must be sorted by time,
 * since nextBurst_ only moves forward within a loop.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace qorm {

// Lets the registry reach the private slot_ of a system, through the friend declaration in the
// class.
struct ParticleSlotOf {
  detail::RegistrySlot& operator()(ParticleSystem* c) const { return c->slot_; }
};

namespace {
float g_qualityScale = 1.0f;
const glm::vec3 kGravity(0.0f, -9.81f, 0.0f);
}  // namespace

float Curve::Evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  if (t <= keys.front().x) return keys.front().y;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].x) {
      float span = keys[i].x - keys[i - 1].x;
      float f = span > 0 ? (t - keys[i - 1].x) / span : 1.0f;
      return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * f;
    }
  return keys.back().y;
}

glm::vec4 Gradient::Evaluate(float t) const {
  if (keys.empty()) return glm::vec4(1.0f);
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      float span = keys[i].first - keys[i - 1].first;
      float f = span > 0 ? (t - keys[i - 1].first) / span : 1.0f;
      return glm::mix(keys[i - 1].second, keys[i].second, f);
    }
  return keys.back().second;
}

void ParticleSystem::SetQualityScale(float scale) { g_qualityScale = std::clamp(scale, 0.0f, 1.0f); }
float ParticleSystem::qualityScale() { return g_qualityScale; }

float ParticleSystem::Random01() {
  // xorshift32: cheap and reproducible per system.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Awake() {
  rng_ = seed ? seed : 0x9E3779B9u ^ (InstanceId() * 2654435761u);
  // Xorshift can never leave zero; every random number would then be 0.
  if (rng_ == 0) rng_ = 1;
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  if (!playing_) {
    time_ = 0.0f;
    emitDebt_ = 0.0f;
    nextBurst_ = 0;
  }
  playing_ = true;
  emitting_ = true;
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  // Simulate still ages and moves particles when nothing is playing, so those left behind fade out
  // normally.
  playing_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { count_ = 0; }

void ParticleSystem::SpawnOne() {
  const int cap = std::max(1, maxParticles);
  // At the cap the new particle is dropped; no older one is replaced.
  if (count_ >= cap) return;
  // Grown as used: most systems (a puff of dust) never come near their cap.
  if (static_cast<size_t>(count_) >= particles_.size())
    particles_.resize(std::min<size_t>(static_cast<size_t>(cap), std::max<size_t>(16, particles_.size() * 2)));
  Particle& p = particles_[count_++];
  const Transform& t = transform();
  glm::vec3 dir, offset;
  float u = Random01(), v = Random01();
  switch (shape) {
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      // An even spread of height on a unit sphere covers equal areas, so directions don't bunch at
      // the poles.
      float z = u * 2.0f - 1.0f, a = v * 6.2831853f, r = std::sqrt(std::max(0.0f, 1.0f - z * z));
      dir = {r * std::cos(a), z, r * std::sin(a)};
      if (shape == ParticleShape::Hemisphere) dir.y = std::abs(dir.y);
      // The cube root fills the ball evenly; a plain random radius would crowd the centre.
      offset = dir * (radius * std::cbrt(Random01()));
      dir = t.rotation() * dir;
      offset = t.rotation() * offset;
      break;
    }
    case ParticleShape::Cone:
    default: {
      float maxA = glm::radians(std::clamp(angle, 0.0f, 89.0f));
      // Picking the cosine evenly, not the angle, spreads directions evenly over the cone's cap; u
      // = 0 points along the axis.
      float cosA = 1.0f - u * (1.0f - std::cos(maxA));
      float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
      float a = v * 6.2831853f;
      glm::vec3 local(sinA * std::cos(a), sinA * std::sin(a), cosA);
      // The square root does the same for a disc, whose area grows with the radius squared.
      float rr = radius * std::sqrt(Random01());
      float b = Random01() * 6.2831853f;
      dir = t.rotation() * local;
      offset = t.rotation() * glm::vec3(rr * std::cos(b), rr * std::sin(b), 0.0f);
      break;
    }
  }
  auto pick = [&](const MinMax& m) { return m.min + (m.max - m.min) * Random01(); };
  p.position = (worldSpace ? t.position() : glm::vec3(0)) + offset;
  p.velocity = dir * pick(startSpeed);
  p.age = 0.0f;
  p.lifetime = std::max(0.01f, pick(startLifetime) * startLifetimeMultiplier);
  p.size = pick(startSize);
  // One random number blends all channels, so colours lie on the line between the two.
  p.color = startColorMax.x >= 0 ? glm::mix(startColor, startColorMax, Random01()) : startColor;
}

void ParticleSystem::Emit(int count) {
  // Rounding up keeps small bursts visible: 1 particle at scale 0.25 is still 1, and 10 become 3.
  // Scale 0 emits none.
  int n = static_cast<int>(std::ceil(count * g_qualityScale));
  for (int i = 0; i < n; ++i) SpawnOne();
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  if (playing_ && emitting_) {
    // Bursts fire once per loop when the clock crosses their time: [from, to).
    auto fireBursts = [&](float from, float to) {
      while (nextBurst_ < bursts.size() && bursts[nextBurst_].time < to) {
        if (bursts[nextBurst_].time >= from) Emit(bursts[nextBurst_].count);
        ++nextBurst_;
      }
    };
    const float loop = std::max(duration, 0.001f);
    float next = time_ + dt;
    // The fraction carries over between steps. At 10 a second and 60 steps a second each adds
    // about 0.17, so one particle appears roughly every sixth step.
    emitDebt_ += std::max(0.0f, rateOverTime * rateOverTimeMultiplier) * g_qualityScale * dt;
    int whole = static_cast<int>(emitDebt_);
    emitDebt_ -= whole;
    for (int i = 0; i < whole; ++i) SpawnOne();
    if (next < loop) {
      fireBursts(time_, next);
      time_ = next;
    } else {
      // The small margin lets a burst set exactly at the end of the default five-second loop fire,
      // despite the open upper bound.
      fireBursts(time_, loop + 1e-6f);
      if (looping) {
        // From 4.9 a step of 0.2 in a 5 second loop lands at 0.1. A step spanning several loops
        // keeps just the remainder, and bursts of the loops in between are not repeated.
        time_ = std::fmod(next - loop, loop);
        nextBurst_ = 0;
        fireBursts(0.0f, time_);
      } else {
        time_ = loop;
        emitting_ = false;
      }
    }
  }
  const glm::vec3 g = kGravity * gravityModifier * dt;
  // Clamped so that strong drag or a long step stops a particle instead of reversing it.
  const float keep = drag > 0 ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
  for (int i = 0; i < count_;) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_[--count_];  // swap-remove
      // i stays put, because the slot now holds the former last particle, which has not been
      // stepped yet.
      continue;
    }
    p.velocity = (p.velocity + g) * keep;
    p.position += p.velocity * dt;
    ++i;
  }
  // A one-shot system counts as playing until its last particle has died.
  if (playing_ && !emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::Update() { Simulate(Time::deltaTime() * std::max(0.0f, simulationSpeed)); }

void ParticleSystem::OnEnable() { detail::Registry<ParticleSystem>::Add(this, slot_); }
void ParticleSystem::OnDisable() { detail::Registry<ParticleSystem>::Remove(slot_, ParticleSlotOf{}); }
ParticleSystem::~ParticleSystem() { detail::Registry<ParticleSystem>::Remove(slot_, ParticleSlotOf{}); }

}  // namespace qorm
