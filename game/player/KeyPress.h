#pragma once
// Single-key listeners: each fires its interface event when its key goes down. They read the
// keyboard directly, not the action map.
#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"

namespace qorm {

class KeyPressListener : public Component {
 public:
  UIEvent<> eventToPerform;
  virtual Key key() const = 0;
  void Update() override;
};

#define QORM_KEY_PRESS(Name, K)                      \
  class Name : public KeyPressListener {             \
    QORM_COMPONENT(Name)                             \
   public:                                           \
    Key key() const override { return Key::K; }      \
  };

QORM_KEY_PRESS(AKeyPress, A)
QORM_KEY_PRESS(BKeyPress, B)
QORM_KEY_PRESS(DKeyPress, D)
QORM_KEY_PRESS(EscKeyPress, Escape)
QORM_KEY_PRESS(FKeyPress, F)
QORM_KEY_PRESS(RKeyPress, R)
QORM_KEY_PRESS(SpaceKeyPress, Space)
QORM_KEY_PRESS(TabKeyListener, Tab)
#undef QORM_KEY_PRESS

// Escape twice within tapCD seconds (unscaled) fires once; a third press starts a new pair.
class FastEscapeTap : public Component {
  QORM_COMPONENT(FastEscapeTap)
 public:
  UIEvent<> eventToPerform;
  float tapCD = 0.5f;
  float lastEscPress = 0;
  void Update() override;
};

}  // namespace qorm
