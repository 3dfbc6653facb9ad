#pragma once
// The structure's authored data: materials, block types and the pre-fractured templates, read
// from content/structure/*.json and built once at start. Also makes block objects.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class Scene;
class GameObject;
class MaterialType;
class BlockType;

// Marks a template root with the block type its pieces were cut for.
class PrefracturedModel : public Component {
  QORM_COMPONENT(PrefracturedModel)
 public:
  BlockType* blockType = nullptr;
  bool twoMaterial = true;
};

class StructureContent {
 public:
  StructureContent();
  ~StructureContent();

  // Reads materials.json and blocks.json from `dir` and builds the templates as prefabs in `scene`.
  // False with `error` naming the file and what is wrong.
  bool Load(Scene& scene, const std::string& dir, std::string& error);

  MaterialType* FindMaterial(const std::string& name) const;
  BlockType* FindBlock(const std::string& name) const;
  // A block ready to register on its first frame: mesh, collider, body, Destructable; layer 0.
  GameObject* CreateBlock(Scene& scene, BlockType* type, MaterialType* material, const glm::vec3& position,
                          const glm::quat& rotation, GameObject* parent) const;

  std::vector<std::unique_ptr<MaterialType>> materials;
  std::vector<std::unique_ptr<BlockType>> blocks;
  std::vector<Ref<GameObject>> twoMaterialTemplates;
  std::vector<Ref<GameObject>> singleMaterialTemplates;
  Ref<GameObject> templatesRoot;
  int piecesBuilt = 0;
  double buildMs = 0;

  static constexpr int kBlockLayer = 0;
  static constexpr int kGroundLayer = 4;
};

}  // namespace qorm
