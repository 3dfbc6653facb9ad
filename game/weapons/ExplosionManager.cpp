/*
 * Collects explosion requests and turns them into breakers in Update, so that requests made close
 * together can become one. ProcessNewExplosion tries the queue first, then breakers that have just
 * fired, and otherwise queues the request as it is. SpawnBreaker fires each result and records a
 * shake source. LateUpdate sums those sources by distance and age and turns the main camera on top
 * of its unshaken pose.
 */
#include "game/weapons/Gun.h"
#include "game/weapons/ExplosionManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "game/maps/MapManager.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/PlayerShooting.h"

namespace qorm {

ExplosionManager* ExplosionManager::instance = nullptr;

ExplosionManager::~ExplosionManager() {
  // The check keeps an older manager's end from clearing a newer one's registration.
  if (instance == this) instance = nullptr;
}

void ExplosionManager::Awake() {
  instance = this;
  breakers.reserve(64);
  explosionsToSpawn.reserve(64);
  shakeSources.reserve(64);
}

int ExplosionManager::VolumeMerge(float a, float b) {
  const float lo = std::min(a, b), hi = std::max(a, b);
  // Volumes add, not radii: 3 and 4 give the cube root of 27 + 64, about 4.498, which is returned
  // as 44 because the cast cuts off the rest.
  const float r = std::cbrt((lo * lo * lo * 4.1887903f + hi * hi * hi * 4.1887903f) * 3 / 12.566371f);
  return static_cast<int>(r * 10);
}

glm::vec3 ExplosionManager::FirePoint() {
  glm::vec3 p(0);
  glm::quat q(1, 0, 0, 0);
  PlayerShooting::FirePose(p, q);
  return p;
}

void ExplosionManager::ProcessNewExplosion(int radius, int force, int duration, const glm::vec3& position, Gun* gun) {
  ++requests;
  ClearEmpty();
  for (ExplosionToSpawn& q : explosionsToSpawn) {
    const float d = glm::distance(q.position, position);
    const float s = Gun::Units(radius + q.radius);
    // Centres must be closer than 0.4 of the summed radii: with a sum of 6, under 2.4 apart. Two
    // zero radii at one point give 0 / 0, which fails the test, so they stay separate.
    if (d <= s && d / s < _combineDistanceProportion) {
      ExplosionToSpawn m;
      m.radius = VolumeMerge(Gun::Units(radius), Gun::Units(q.radius));
      // The larger force counts in full and the smaller adds a twenty-fifth: 100 and 50 make 102.
      // Durations use a twentieth, so 10 and 4 stay at 10 after the cut.
      m.force = static_cast<int>(static_cast<float>(std::min(force, q.force)) / 25 + static_cast<float>(std::max(force, q.force)));
      m.duration = static_cast<int>(static_cast<float>(std::min(duration, q.duration)) / 20 +
                                    static_cast<float>(std::max(duration, q.duration)));
      m.position = (q.position + position) * 0.5f;
      m.gun = gun;
      q = m;
      ++merges;
      return;
    }
  }
  const float now = Time::time();
  for (size_t i = 0; i < breakers.size(); ++i) {
    Breaker* b = breakers[i].Get();
    if (!b) continue;
    const glm::vec3 bp = b->transform().position();
    const float d = glm::distance(bp, position);
    if (d > Gun::Units(radius + b->radius)) continue;
    if (d >= _combineDistanceProportion) continue;
    // A zero duration never merges (the age proportion is not finite).
    if (b->duration == 0 || (now - b->startTime) / static_cast<float>(b->duration) >= _combineMaxTimeProportion) continue;
    ExplosionToSpawn m;
    m.radius = VolumeMerge(Gun::Units(radius), Gun::Units(b->radius));
    // Unlike in the queue, forces add in full here: 100 and 50 make 150. The old breaker is
    // stopped and unlisted, and the merged one takes its place at the next spawn pass.
    m.force = b->force + force;
    m.duration = std::max(b->duration, duration);
    m.position = (position + bp) * 0.5f;
    m.gun = gun;
    b->StopExplosion();
    breakers.erase(breakers.begin() + static_cast<long>(i));
    explosionsToSpawn.push_back(m);
    ++merges;
    return;
  }
  explosionsToSpawn.push_back({radius, force, duration, position, gun});
}

void ExplosionManager::Update() {
  if (explosionsToSpawn.empty()) return;
  // Spawning may queue nothing new, but walk by index in case a hook does.
  for (size_t i = 0; i < explosionsToSpawn.size(); ++i) {
    // A copy, because a request added while spawning could reallocate the vector and leave a
    // reference dangling.
    const ExplosionToSpawn e = explosionsToSpawn[i];
    SpawnBreaker(e.radius, e.force, e.duration, e.position, e.gun);
  }
  explosionsToSpawn.clear();
}

void ExplosionManager::LateUpdate() {
  if (!applyShakeToMainCamera) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  Transform& t = cam->transform();
  const glm::quat now = t.rotation();
  // Someone else posed the camera since our last write: that pose is the new base.
  if (!cameraShaken_ || std::fabs(glm::dot(now, cameraWritten_)) < 0.999999f) cameraBase_ = now;
  // This must run before the early return, since it is what refreshes _shakeness.
  const glm::vec3 o = GetShakeOffsets();
  if (_shakeness <= 0 && !cameraShaken_) return;
  const glm::vec3 e = EulerFromQuat(cameraBase_);
  const glm::quat q = QuatFromEuler(e + o);
  t.SetRotation(q);
  cameraWritten_ = t.rotation();
  cameraShaken_ = _shakeness > 0;
  // When the shake has died out, one last pass puts the unshaken pose back, so no tilt remains.
  if (!cameraShaken_) t.SetRotation(cameraBase_);
}

Breaker* ExplosionManager::SpawnBreaker(int radius, int force, int duration, const glm::vec3& position, Gun* gun) {
  Scene* s = gameObject()->scene();
  GameObject* root = MapManager::MapRoot();
  GameObject* go = s->CreateObject("Breaker", root);
  go->transform().SetPosition(position);
  auto* b = go->AddComponent<Breaker>();
  b->SetGun(gun);
  // The request's numbers are set last before firing, as merging may have made them differ from
  // the gun's.
  b->SetStats(radius, force, duration);
  b->Fire();
  breakers.push_back(b);
  ++breakersSpawned;
  if (force >= 1)
    shakeSources.push_back({force, 2 * Gun::Seconds(duration), Time::time(), position});
  return b;
}

void ExplosionManager::ClearEmpty() {
  const size_t before = breakers.size();
  breakers.erase(std::remove_if(breakers.begin(), breakers.end(), [](const Ref<Breaker>& b) { return !b; }),
                 breakers.end());
  const size_t removed = before - breakers.size();
  if (removed > 0) Log::Info("Cleared nulls:", removed);
}

void ExplosionManager::ClearBreakers() {
  Scene* s = gameObject()->scene();
  // Only the breakers go; queued requests and shake sources are kept.
  for (Ref<Breaker>& b : breakers)
    if (Breaker* br = b.Get()) s->Destroy(br->gameObject());
  breakers.clear();
}

float ExplosionManager::CalculateShake() {
  const glm::vec3 fp = FirePoint();
  const float now = Time::time();
  float sum = 0;
  int n = 0;
  // Marked sources are removed after the pass; a plain flag array keeps it allocation-free.
  size_t w = 0;
  for (size_t i = 0; i < shakeSources.size(); ++i) {
    const ShakeSource& src = shakeSources[i];
    const float d = glm::distance(src.position, fp);
    bool remove = false;
    if (d < shakeDistance) {
      if (src.duration == 0) {
        remove = true;
      } else {
        const float e = now - src.startTime;
        if (e > src.duration) remove = true;
        // The share falls with distance and age: at 5 of 25 units and half its time, 0.8 *
        // sqrt(0.55) is about 0.59.
        sum += ((shakeDistance - d) / shakeDistance) *
               std::sqrt(std::clamp((src.duration - e) / src.duration, 0.0f, 1.0f) + 0.05f);
        ++n;
      }
    }
    if (!remove) shakeSources[w++] = src;
  }
  shakeSources.resize(w);
  // The root damps crowds: four equal sources count as about 1.8, not 4. The added 1 also avoids
  // dividing by zero when there are none.
  _shakeness = sum / std::sqrt(static_cast<float>(n) + 1);
  return _shakeness;
}

glm::vec3 ExplosionManager::GetShakeOffsets() {
  const float w = Time::time() * 5 * shakeSpeed;
  // This call also drops expired sources, so asking for the offsets changes state. The three axes
  // share one wave, 0.3 apart in phase.
  const float s = CalculateShake();
  return {shakeAmplitude * std::sin(w) * s, shakeAmplitude * std::sin(w + 0.3f) * s,
          shakeAmplitude * std::sin(w + 0.6f) * s};
}

}  // namespace qorm
