#pragma once
// Break and explosion effect templates and switches, and the thinning of explosion visuals:
// each new visual gets a strength that falls with the visuals already near it and with its
// distance from the camera.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class ExplosionVisualization;

class VFXManager : public Component {
  QORM_COMPONENT(VFXManager)
 public:
  static VFXManager* instance;

  std::vector<Ref<GameObject>> embers;
  Ref<GameObject> AdditionalDebrisPrefab;
  Ref<GameObject> DustPrefab;
  bool Dust = true;
  bool AdditionalDebris = true;
  bool Light = true;
  std::vector<Ref<ExplosionVisualization>> explosionVisualList;

  int visualsApproved = 0, visualsDropped = 0;  // counters for tests and scenarios

  ~VFXManager() override;
  void Awake() override;
  void SetDustVFXTo(bool on) { Dust = on; }
  void SetAdditionalDebrisVFXTo(bool on) { AdditionalDebris = on; }

  float ExplosionApprove(ExplosionVisualization* expl);
  void RemoveExplosion(ExplosionVisualization* expl);
  GameObject* GetEmbers(int count) const;
};

}  // namespace qorm
