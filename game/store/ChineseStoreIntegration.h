#pragma once
// The store edition's start-up: initialises the publisher SDK once, when the game scene is created.
#include "engine/core/Component.h"

namespace qorm {

class ChineseStoreIntegration : public Component {
  QORM_COMPONENT(ChineseStoreIntegration)
 public:
  static ChineseStoreIntegration* Instance;
  bool initialized = false;  // the SDK reported a successful initialisation

  ~ChineseStoreIntegration() override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace qorm
