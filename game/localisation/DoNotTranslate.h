#pragma once
// Marks a label the translation tooling leaves alone (numbers, names, the language buttons).
#include "engine/core/Component.h"

namespace qorm {

class DoNotTranslate : public Component {
  QORM_COMPONENT(DoNotTranslate)
};

}  // namespace qorm
