#pragma once
// Rains copies of a template around itself for a while.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Spawner : public Component {
  QORM_COMPONENT(Spawner)
 public:
  Ref<GameObject> _prefab;
  float _radius = 5;
  int _ratePerSec = 4;
  int _extraChance = 0;
  float _duration = 2;
  float _sizeMinRnd = 1, _sizeMaxRnd = 1;
  float _extraSize = 10;
  bool _selfDestroy = false;
  int spawned = 0;

  void Start() override;

 private:
  Routine Spawn();
};

// Fires one animation trigger when its object is created. The engine has no animation player
// yet: `_animator` is whatever applies a named trigger, and nothing happens without one.
class AnimatorSetter : public Component {
  QORM_COMPONENT(AnimatorSetter)
 public:
  std::function<void(const std::string&)> _animator;
  std::string _triggerName;
  void Awake() override;
  void SetAnimation();
};

}  // namespace qorm
