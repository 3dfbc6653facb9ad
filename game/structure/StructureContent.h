#pragma once
// The structure's authored data: materials, block types and the pre-fractured templates, read
// from content/structure/*.json and built once at start. Also makes block objects.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Ref.h"
#include "game/structure/Layers.h"

namespace qorm {

class Scene;
class GameObject;
class MaterialType;
class BlockType;

// Marks a template root with the block type its pieces were cut for.
// Which of a model's pieces touch each piece's neighbour sphere. A copy's pieces lie as the
// template's do until the block breaks, so the answer is the same for every copy at one scale and
// radius: a break asks the physics only about what lies around the block.
struct SiblingTouches {
  struct Entry {
    size_t piece;
    glm::vec3 scale;
    float radius;
    uint32_t mask;  // bit i: piece i
  };
  std::vector<Entry> entries;
  const uint32_t* Find(size_t piece, const glm::vec3& scale, float radius) const {
    for (const Entry& e : entries)
      if (e.piece == piece && e.scale == scale && e.radius == radius) return &e.mask;
    return nullptr;
  }
};

class PrefracturedModel final : public Component {
  QORM_COMPONENT(PrefracturedModel)
 public:
  BlockType* blockType = nullptr;
  bool twoMaterial = true;
  std::shared_ptr<SiblingTouches> siblingTouches = std::make_shared<SiblingTouches>();  // shared by the copies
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

  // What the content files may ask for: the fracture templates are all cut at start.
  static constexpr size_t kMaxMaterials = 64;
  static constexpr size_t kMaxBlockTypes = 32;
  static constexpr int kMaxVariantsPerShape = 16;

  // Where content may put things: the ground is 600 units across, and the physics loses all
  // precision (every contact and ray with it) for a body far beyond it.
  static constexpr Limits kWorldAcross = Limits::Between(-1000, 1000);  // x and z
  static constexpr Limits kWorldHeight = Limits::Between(-100, 1000);   // y
  // A position [x, y, z] inside the world, as a field of `obj` or as a value at `place`; false
  // with a fault naming the axis.
  static bool ReadWorldPosition(JsonReader& r, const nlohmann::json& obj, const char* key, const std::string& place,
                                glm::vec3& out, Need need);
  static bool WorldPosition(JsonReader& r, const nlohmann::json& v, const std::string& place, glm::vec3& out);

  static constexpr int kBlockLayer = Layers::kBlock;
  static constexpr int kGroundLayer = Layers::kGround;
};

}  // namespace qorm
