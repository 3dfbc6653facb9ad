#pragma once
// A map object that explodes when hit hard or reached by an explosion.
#include "engine/core/Component.h"

namespace qorm {

class Gun;

class Barrel : public Component {
  QORM_COMPONENT(Barrel)
 public:
  Gun* gun = nullptr;
  float health = 10;
  int radius = 25;

  void OnCollisionEnter(const Collision& collision) override;
  void BreakApart();

 private:
  bool gone_ = false;
};

}  // namespace qorm
