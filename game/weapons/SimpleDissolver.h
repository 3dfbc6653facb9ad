#pragma once
// Shrinks its object away on layer 2 (touching only the ground) and destroys it.
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace qorm {

class SimpleDissolver : public Component {
  QORM_COMPONENT(SimpleDissolver)
 public:
  float speed = 1;
  void Dissolve(float spd);

 private:
  Routine DissolveRoutine();
  RoutineHandle routine_;
};

}  // namespace qorm
