#pragma once
// One bundle of premade maps: its names in three languages, its maps in order (each a map file
// with the MapInstance and MapCompaign it carries), its preview model and its ownership.
// Owned once "MapBundle" + goodsName is stored (any value), or through one of its unlockKeys.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"
#include "game/economy/Goods.h"
#include "game/maps/MapCompaign.h"
#include "game/maps/MapInstance.h"

namespace qorm {

class GameObject;

// A map template: the map file (checked at start and kept parsed) and the settings it carries.
// The catalogue builds a copy of it with MapManager::LoadMap(data, file, ...).
struct MapTemplate {
  std::string file;    // relative to the content folder
  std::string name;    // the map's own name, from its file
  nlohmann::json data;  // the map file as read
  int blockCount = 0;
  std::unique_ptr<MapInstance> instance = std::make_unique<MapInstance>();
  std::unique_ptr<MapCompaign> campaign = std::make_unique<MapCompaign>();
  std::vector<glm::vec3> barrels;  // explosive barrels placed with the map, on the ground
};

class MapPackSO : public Goods {
 public:
  std::vector<MapTemplate> maps;
  MapTemplate previewObject;  // a small structure of blocks, shown in the bundle chooser
  Ref<GameObject> previewObject_OnScene;
  std::string bundleName;    // English
  std::string bundleNameRU;  // Russian
  std::string bundleNameCN;  // Chinese

  void CheckStatus();
  bool isUnlocked() override;
  void Purchase() override;
  // By the stored language: "RU" Russian, "ENG" English, any other code Chinese.
  std::string GetBundleName() const;
  const std::string& GetBundleName(const std::string& language) const;

  std::string MarkerKey() const { return "MapBundle" + goodsName; }
};

}  // namespace qorm
