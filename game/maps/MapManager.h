#pragma once
// The current map: its root object (parent of the map and of everything spawned in play) and loading.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class StructureContent;
class BlockType;
class MaterialType;

// A map file as read and checked, before anything is built from it.
struct MapData {
  struct Block {
    BlockType* type;
    MaterialType* material;
    glm::vec3 position, rotation;  // rotation: Euler angles in degrees
    bool disconnected;
    float forceSetConnection;
  };
  std::string name;
  float connectionForce = 2000;
  float objectHealth = 1;
  std::vector<Block> blocks;
};
class BundleContent;

class MapManager : public Component {
  QORM_COMPONENT(MapManager)
 public:
  static MapManager* instance;

  Ref<GameObject> mapRoot;
  StructureContent* content = nullptr;
  BundleContent* bundles = nullptr;  // the premade bundles and terrains, read at start
  std::string currentMapName;
  int framesBeforeArming = 4;
  // Blocks one map may hold: several times the largest premade map.
  static constexpr size_t kMaxBlocks = 20000;

  ~MapManager() override;
  void Awake() override;

  GameObject* GetMapTransform() const { return mapRoot.Get(); }
  // Destroys the old map, clears the registry and builds the map's blocks under a fresh root;
  // a few frames later the registry arms them. False with `error` on a malformed map.
  bool LoadMap(const nlohmann::json& map, const std::string& sourceName, std::string& error);
  bool LoadMapFile(const std::string& path, std::string& error);
  // Reads and checks a map (every field's type and range, block and material names, positions
  // inside the world) without building it. False with "<source>: <place>: <fault>".
  static bool ReadMap(const nlohmann::json& map, const std::string& source, const StructureContent& content,
                      MapData& out, std::string& error);
  bool armed() const { return armed_; }

 private:
  Routine ArmLater();
  RoutineHandle arming_;
  bool armed_ = false;
};

}  // namespace qorm
