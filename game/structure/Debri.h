#pragma once
// One piece of a pre-fractured model: prepared on the template, alive once its block breaks.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class MaterialType;
class Material;
class Collider;
class Rigidbody;
class Connector;

class Debri final : public Component {
  QORM_COMPONENT(Debri)
 public:
  MaterialType* materialType = nullptr;
  bool sphereColliders = false;
  Ref<Collider> mycollider;
  Ref<Rigidbody> myrigidbody;
  int32_t listID = -1;
  Ref<Connector> connector;
  bool activated = false;
  bool frozen = false;

  void PreInitialize();
  void SetMassMultiplier(MaterialType* mat);
  void SetupMaterials(std::shared_ptr<Material> outer, std::shared_ptr<Material> inner);
  void SetupMaterials(std::shared_ptr<Material> mat);
  void Initialize();
  void ActivateDebri();
  void Freeze();
  void Unfreeze();
  void Dissolve();
  void Vanish();
  bool dissolving() const { return dissolving_; }

 private:
  friend class DebriManager;
  Routine DissolveRoutine();
  bool dissolving_ = false;
  int32_t trackedAt_ = -1;  // place in DebriManager::debrisList, so leaving it costs no search
};

}  // namespace qorm
