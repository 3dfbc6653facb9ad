#pragma once
// A block: registers itself on its first frame, loses health on hard contacts and swaps itself
// for its own inactive copy of a pre-fractured model when it breaks.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class BlockType;
class MaterialType;
class Material;
class Rigidbody;
class Connector;

class Destructable final : public Component {
  QORM_COMPONENT(Destructable)
 public:
  BlockType* blockType = nullptr;
  MaterialType* materialType = nullptr;
  float health = 90;
  Ref<GameObject> demolishedModel;
  std::vector<Ref<GameObject>> debri_list;
  bool disconnected = false;
  float forceSetConnection = 0;
  Ref<Connector> connector;
  bool destroyable = false;
  Ref<Rigidbody> rb;
  Ref<GameObject> AdditionalDebrisEffect;
  bool initedAdditDebrisVFX = false;

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;

  void SetForPreview();
  void SetForGame();
  void SetDemolishedModel(GameObject* go);
  void SelfSetDemolishedModel();
  void BreakApart();
  void ResetDebrisMaterial(std::shared_ptr<Material> newMat);
  void SpawnDust(const glm::vec3& velocity);
  void InitializeAdditionalDebrisEffect();
  void SpawnAdditionalDebris();

  bool registered() const { return registered_; }

 private:
  void Register();
  bool registered_ = false;
};

}  // namespace qorm
