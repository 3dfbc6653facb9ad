#pragma once
// The black hole's visual: grows, holds for the weapon's duration and shrinks away.
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;

class BlackHole : public Component {
  QORM_COMPONENT(BlackHole)
 public:
  Gun* gun = nullptr;
  void Awake() override;
  void Fire(Gun* _gun);

 private:
  Routine Life();
};

}  // namespace qorm
