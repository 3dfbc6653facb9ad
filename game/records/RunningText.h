#pragma once
// A number counting up to its final value on a label (the destroyed percentage at level end).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class RichLabel;

class RunningText : public Component {
  QORM_COMPONENT(RunningText)
 public:
  float duration = 1.1f;
  Ref<RichLabel> _text;
  bool _isPercent = false;
  RoutineHandle running;

  void Start() override;
  // Counts up to finalTextVal given as a fraction (0.5 shows 50.0).
  void RunText(float finalTextVal);
  std::string RoundFloat(float value) const;

 private:
  Routine Run(float finalTextVal);
  void Show(float value);
};

}  // namespace qorm
