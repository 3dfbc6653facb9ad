/*
 * Spawns copies of a template at random points in a square around the object at a steady rate.
 * Start launches the one routine that does this, and each copy gets its own destroy delay when it
 * is made.
 */
#include "game/weapons/Spawner.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace qorm {

void Spawner::Start() {
  if (!_prefab) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  StartRoutine(Spawn());
}

Routine Spawner::Spawn() {
  Scene* s = gameObject()->scene();
  // The 0.001 absorbs float error before the floor: 2 s at 4 per second gives 8 copies, even if
  // the product lands just under 8.
  const int count = static_cast<int>(std::floor(_duration * static_cast<float>(_ratePerSec) + 0.001f));
  const float interval = _ratePerSec > 0 ? 1.0f / static_cast<float>(_ratePerSec) : 1.0f;
  for (int i = 0; i < count; ++i) {
    GameObject* prefab = _prefab.Get();
    // The template is read again on each pass because it may have been destroyed during the wait.
    if (!prefab) break;
    const glm::vec3 p = transform().position() +
                        glm::vec3(Random::Range(-_radius, _radius), 0, Random::Range(-_radius, _radius));
    Transform* parent = transform().parent();
    GameObject* copy = s->Instantiate(prefab, p, glm::quat(1, 0, 0, 0), parent ? parent->gameObject() : nullptr);
    if (_sizeMinRnd != _sizeMaxRnd) {
      float k;
      // With sizes 1 to 4 and an extra factor of 10, this branch scales by 10 to 20, while the
      // plain one scales by 1 to 4.
      if (Random::Range(0, 100) < _extraChance)
        k = std::sqrt(Random::Range(_sizeMinRnd, _sizeMaxRnd)) * _extraSize;
      else
        k = Random::Range(_sizeMinRnd, _sizeMaxRnd);
      copy->transform().SetLocalScale(copy->transform().localScale() * k);
    }
    s->Destroy(copy, 10);
    ++spawned;
    co_await WaitSeconds(interval);
  }
  if (_selfDestroy) s->Destroy(gameObject());
}

void AnimatorSetter::Awake() {
  if (!_animator) return;
  SetAnimation();
}

void AnimatorSetter::SetAnimation() {
  if (_animator) _animator(_triggerName);
}

}  // namespace qorm
