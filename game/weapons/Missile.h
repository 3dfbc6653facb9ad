#pragma once
// Makes a placed weapon fly: straight with thrust, one thrown shot, falling with thrust, or a
// firework arc, wobbling by the game's scatter setting.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Rigidbody;

class Missile : public Component {
  QORM_COMPONENT(Missile)
 public:
  enum class ChargeType : int32_t { Stright = 0, OneShot = 1, FallFly = 2, Fireworks = 3 };
  enum class FlightStep : int32_t { None = 0, StrightFly = 1, Fireworks = 2 };

  ChargeType type = ChargeType::Stright;
  float speed = 10;
  float stspeed = 0;
  Ref<Rigidbody> rb;
  FlightStep moveShell = FlightStep::None;
  float startTime = 0;

  void Start() override;
  void Update() override;
  void StrightFly();
  void Fireworks();
  Routine RandRot();
};

}  // namespace qorm
