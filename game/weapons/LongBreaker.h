#pragma once
// A trigger placed in scene data: every block that enters it breaks apart.
#include "engine/core/Component.h"

namespace qorm {

class LongBreaker : public Component {
  QORM_COMPONENT(LongBreaker)
 public:
  void OnTriggerEnter(Collider& other) override;
};

// Marks a terrain explosion; no behaviour.
class TerrainExplosion : public Component {
  QORM_COMPONENT(TerrainExplosion)
};

}  // namespace qorm
