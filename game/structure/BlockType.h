#pragma once
// A block shape: its pre-fractured models and shape-specific multipliers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"

namespace qorm {

class GameObject;
class Mesh;
class ConvexHull;

class BlockType {
 public:
  std::string name;
  std::vector<Ref<GameObject>> demolishedPrefabs;          // two material slots per piece
  std::vector<Ref<GameObject>> demolishedPrefabsSinglMat;  // one material slot per piece
  float healthMult = 1;
  float massMultiplier = 1;
  int32_t modelId = 0;  // cyclic cursor shared by both lists

  // The unbroken block: mesh, box collider size, base mass.
  std::shared_ptr<Mesh> mesh;
  std::vector<glm::vec3> hullPoints;  // corners of the unbroken block
  std::shared_ptr<const ConvexHull> hull;  // its convex collider, shared by every block (none: a box)
  glm::vec3 size{1};
  float mass = 10;

  GameObject* GetDemolishedModel() { return Advance(demolishedPrefabs); }
  GameObject* GetSingleMatModel() { return Advance(demolishedPrefabsSinglMat); }

 private:
  GameObject* Advance(const std::vector<Ref<GameObject>>& list) {
    if (list.empty()) return nullptr;
    ++modelId;
    if (modelId >= static_cast<int32_t>(list.size()) || modelId < 0) modelId = 0;
    return list[static_cast<size_t>(modelId)].Get();
  }
};

}  // namespace qorm
