/*
 * Sizes and starts an explosion's particles, then removes them when their time is up. SetExplosion
 * first asks the VFX manager for a strength and drops the visual if it gets none; otherwise it
 * scales the particle systems and starts Dissolver. Weight and ReWeight let a listed visual's
 * share be read and lowered, and each way of ending goes through Unlist.
 */
#include "game/weapons/ExplosionVisualization.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "game/weapons/VFXManager.h"
#include "game/weapons/VolumeController.h"

namespace qorm {

void ExplosionVisualization::SetExplosion(float r, float _duration) {
  position = transform().position();
  stTime = Time::time();
  radius = r;
  duration = _duration * 0.8f;
  multiplier = VFXManager::instance ? VFXManager::instance->ExplosionApprove(this) : 1.0f;
  // Written as a negation so that NaN is refused as well as zero and below. The sounds are moved
  // out first, or they would be destroyed with the object.
  if (!(multiplier > 0)) {
    DetachSounds();
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  listed_ = VFXManager::instance != nullptr;
  curve = Curve::Linear(1, 0.5f);
  if (auto* ps = GetComponent<ParticleSystem>()) {
    Transform& t = transform();
    if (t.childCount() >= 2)
      if (auto* flash = t.GetChild(1)->gameObject()->GetComponent<ParticleSystem>()) {
        flash->startSize = MinMax(radius * 2.6f);
        flash->startColor.a *= std::min(1.0f, multiplier);
        flash->Emit(1);
      }
    const float sr = std::sqrt(radius / 10);
    const float sd = std::sqrt(std::max(duration, 0.0001f) / 100);
    ps->sizeOverLifetimeEnabled = true;
    ps->sizeOverLifetime = Curve::Linear(1, 0.5f);
    ps->sizeOverLifetimeMultiplier = sr * 1.6f;
    ps->startLifetime = MinMax(sr * 0.1f * sd);
    // Lifetime times speed comes to 0.07 of the radius whatever the duration, so a longer
    // explosion moves its particles more slowly over the same distance.
    ps->startSpeed = MinMax(sr * 7 / sd);
    ps->Emit(static_cast<int>(std::sqrt(radius / 100) * radius * 2.25f));
    // The template's own layers: fireball, smoke, sparks.
    const float k = templateRadius > 0 ? radius / templateRadius : 1;
    for (size_t i = 2; i < t.childCount(); ++i) {
      auto* layer = t.GetChild(i)->gameObject()->GetComponent<ParticleSystem>();
      if (!layer) continue;
      layer->startSize = MinMax(layer->startSize.min * k, layer->startSize.max * k);
      layer->startSpeed = MinMax(layer->startSpeed.min * std::sqrt(k), layer->startSpeed.max * std::sqrt(k));
      layer->radius *= k;
      const float m = std::clamp(multiplier, 0.0f, 1.0f);
      // With twice the template radius and half strength, a burst of 20 becomes 20 * 0.5 * 1.41,
      // cut to 14. At least one particle is kept.
      for (auto& b : layer->bursts) b.count = std::max(1, static_cast<int>(static_cast<float>(b.count) * m * std::sqrt(k)));
      layer->Play();
    }
  } else if (GetComponent<LineRenderer>()) {
    gameObject()->scene()->Destroy(gameObject(), 0.13f);
  }
  // This comes after the layers because removing children shifts the indices used above.
  DetachSounds();
  // A requested duration of 1 is stored as 0.8, so the object lasts (0.8 + 0.63) * 2 = 2.86 s.
  StartRoutine(Dissolver((duration + 0.63f) * 2));
}

void ExplosionVisualization::DetachSounds() {
  // The sound mixes itself and lives its own length, whatever becomes of the visual.
  Transform& t = transform();
  // Counting down matters, as each reparented child shortens the list and a forward loop would
  // skip its neighbour.
  for (size_t i = t.childCount(); i-- > 0;) {
    Transform* c = t.GetChild(i);
    if (c->gameObject()->GetComponent<VolumeController>()) c->SetParent(t.parent(), true);
  }
}

void ExplosionVisualization::Unlist() {
  if (!listed_) return;
  // Cleared before the call, so the timer, ShutDown and OnDestroy together remove the entry only
  // once.
  listed_ = false;
  if (VFXManager::instance) VFXManager::instance->RemoveExplosion(this);
}

Routine ExplosionVisualization::Dissolver(float time) {
  co_await WaitSeconds(time);
  Unlist();
  gameObject()->scene()->Destroy(gameObject());
}

void ExplosionVisualization::ShutDown(bool instant) {
  Unlist();
  gameObject()->scene()->Destroy(gameObject(), instant ? 0.0f : 0.1f);
}

void ExplosionVisualization::OnDestroy() { Unlist(); }

float ExplosionVisualization::Weight() const {
  const float now = Time::time();
  if (now > stTime + duration || duration <= 0) return 0;
  // Falls in a straight line to zero: radius 5 at strength 0.5 weighs 2.5 at the start and 1.25
  // halfway.
  return radius * multiplier * ((stTime + duration - now) / duration);
}

// The floor of 0.1 keeps a running visual from fading out entirely: 0.3 less 0.25 gives 0.1, not
// 0.05.
void ExplosionVisualization::ReWeight(float delta) { multiplier = std::max(0.1f, multiplier - delta); }

}  // namespace qorm
