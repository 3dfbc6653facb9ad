#pragma once
// Keyboard and mouse shortcuts for time: the wheel steps the speed level, F freezes time.
#include "engine/core/Component.h"

namespace qorm {

class DesktopTimeControls : public Component {
  QORM_COMPONENT(DesktopTimeControls)
 public:
  void Update() override;
};

}  // namespace qorm
