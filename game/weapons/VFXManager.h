#pragma once
// Break and explosion effect templates and switches.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class VFXManager : public Component {
  QORM_COMPONENT(VFXManager)
 public:
  static VFXManager* instance;

  Ref<GameObject> AdditionalDebrisPrefab;
  Ref<GameObject> DustPrefab;
  bool Dust = true;
  bool AdditionalDebris = true;
  bool Light = true;

  ~VFXManager() override;
  void Awake() override;
  void SetDustVFXTo(bool on) { Dust = on; }
  void SetAdditionalDebrisVFXTo(bool on) { AdditionalDebris = on; }
};

}  // namespace qorm
