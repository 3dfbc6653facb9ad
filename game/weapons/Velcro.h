#pragma once
// Makes a placed weapon sticky: it welds to the first body it touches within 0.05 s, or never.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Rigidbody;

class Velcro : public Component {
  QORM_COMPONENT(Velcro)
 public:
  float force = 45;
  Ref<Rigidbody> rb;

  void Awake() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  Routine Starter();
};

}  // namespace qorm
