#pragma once
// Destroys its object `destroyDelay` seconds after its first frame.
#include "engine/core/Component.h"

namespace qorm {

class DelayDestroy : public Component {
  QORM_COMPONENT(DelayDestroy)
 public:
  float destroyDelay = 1;
  void Start() override;
};

}  // namespace qorm
