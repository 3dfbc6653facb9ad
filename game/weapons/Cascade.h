#pragma once
// A charge that splits into fragments which go off a moment later (fragments that cannot split
// send one explosion request each).
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;

class Cascade : public Component {
  QORM_COMPONENT(Cascade)
 public:
  Gun* gun = nullptr;
  int splitAmount = 6;
  float detonationTime = 2;
  bool canSplit = true;

  void InitializeSplitter(bool _canSplit, float _detTime);
  Routine DetonationTimer();
  void Detonate();

  static int fragmentsMade;

 private:
  bool detonated_ = false;
  RoutineHandle timer_;
};

}  // namespace qorm
