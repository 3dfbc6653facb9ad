#pragma once
// A jagged bolt from the impact point up to the clouds, with its thunder.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class AudioClip;

class Lightning : public Component {
  QORM_COMPONENT(Lightning)
 public:
  static constexpr float cloudsH = 55;
  std::shared_ptr<AudioClip> audioClip;
  Ref<GameObject> explosionTransform;
  float deltaH = 0;

  void Awake() override;
};

}  // namespace qorm
