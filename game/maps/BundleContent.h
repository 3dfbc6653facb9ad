#pragma once
// The premade content the catalogue pages through: the map bundles (content/bundles) and the
// terrain presets (content/terrains), read and checked once at start. A fault anywhere stops
// start-up with one "<file>: <place>: <fault>" message.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/maps/MapPackSO.h"
#include "game/maps/TerrainPresetData.h"

namespace qorm {

class StructureContent;

class BundleContent {
 public:
  // contentDir holds bundles/index.json and terrains/terrains.json; a missing index means no
  // bundles (or no terrains), anything present must be sound.
  bool Load(const std::string& contentDir, const StructureContent& structure, std::string& error);

  std::vector<std::unique_ptr<MapPackSO>> packs;
  std::vector<TerrainPresetData> terrains;

  MapPackSO* Pack(int id) const;
  int BundleCount() const { return static_cast<int>(packs.size()); }

  // Reads one map file into `out` (name, data, block count) and checks every block's shape,
  // material and place against `structure`. `file` is relative to contentDir.
  static bool ReadMapTemplate(const std::string& contentDir, const std::string& file,
                              const StructureContent& structure, MapTemplate& out, std::string& error);

 private:
  bool LoadBundle(const std::string& contentDir, const std::string& folder, const StructureContent& structure,
                  std::string& error);
  bool LoadTerrains(const std::string& contentDir, std::string& error);
};

}  // namespace qorm
