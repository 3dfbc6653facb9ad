#include "game/maps/BundleContent.h"

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "game/maps/MapManager.h"
#include "game/structure/StructureContent.h"

namespace qorm {

namespace {

// Content names a file by a plain relative path: no way out of the content folder.
bool SafeRelativePath(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  size_t start = 0;
  while (start <= p.size()) {
    const size_t end = p.find('/', start);
    const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

std::string NonEmptyString(JsonReader& r, const nlohmann::json& obj, const char* key, const std::string& where) {
  std::string s = r.String(obj, key, where, "", Need::Required, 256);
  if (r.ok() && s.empty()) r.Fail(JsonReader::Path(where, key), "is empty");
  return s;
}

// Colours and light: components from 0 to 4 (over 1 brightens).
void Color(JsonReader& r, const nlohmann::json& obj, const char* key, const std::string& where, float* out, int n) {
  r.Vec(obj, key, where, out, n, Limits::Between(0, 4), Need::Optional);
}

void ReadBarrels(JsonReader& r, const nlohmann::json& entry, const std::string& where, std::vector<glm::vec3>& out) {
  const nlohmann::json* bs = r.Array(entry, "barrels", where, 64, Need::Optional);
  for (size_t i = 0; bs && i < bs->size() && r.ok(); ++i) {
    glm::vec3 p;
    if (StructureContent::WorldPosition(r, (*bs)[i], JsonReader::Path(JsonReader::Path(where, "barrels"), i), p))
      out.push_back(p);
  }
}

void ReadInstance(JsonReader& r, const nlohmann::json& entry, const std::string& where, MapInstance& mi) {
  const nlohmann::json* j = r.Object(entry, "instance", where);
  if (!j) return;
  const std::string at = JsonReader::Path(where, "instance");
  r.OnlyKeys(*j, at, {"username", "author", "connectionForceMult", "objectHealth", "maxEarnings"});
  mi.username = r.String(*j, "username", at, "", Need::Optional, 256);
  mi.author = static_cast<MapInstance::Creation>(
      r.Choice(*j, "author", at, {"Developer", "UserConcept", "UserMap"}, 0));
  mi.connectionForceMult = r.Float(*j, "connectionForceMult", at, 1, Limits::Positive(100));
  mi.objectHealth = r.Float(*j, "objectHealth", at, 1, Limits::Positive(100));
  mi.maxEarnings = r.Float(*j, "maxEarnings", at, 25, Limits::NotNegative(1e6));
}

void ReadCampaign(JsonReader& r, const nlohmann::json& entry, const std::string& where, MapCompaign& mc) {
  const nlohmann::json* j = r.Object(entry, "campaign", where);
  if (!j) return;
  const std::string at = JsonReader::Path(where, "campaign");
  r.OnlyKeys(*j, at, {"star1Precentage", "star2Precentage", "star3Precentage", "star4Precentage", "starsEarned",
                      "maxFirePower"});
  const Limits percent = Limits::Between(1, 100);
  mc.star1Precentage = r.Int(*j, "star1Precentage", at, 25, percent);
  mc.star2Precentage = r.Int(*j, "star2Precentage", at, 50, percent);
  mc.star3Precentage = r.Int(*j, "star3Precentage", at, 75, percent);
  mc.star4Precentage = r.Int(*j, "star4Precentage", at, 99, percent);
  mc.starsEarned = r.Int(*j, "starsEarned", at, 0, Limits::Between(0, 4));
  mc.maxFirePower = r.Int(*j, "maxFirePower", at, 50, Limits::NotNegative(1000000));
  for (int n = 2; n <= 4 && r.ok(); ++n)
    if (mc.StarPercentage(n) < mc.StarPercentage(n - 1))
      r.Fail(at, "star thresholds must rise from star 1 to star 4");
}

}  // namespace

MapPackSO* BundleContent::Pack(int id) const {
  if (id < 0 || id >= BundleCount()) return nullptr;
  return packs[static_cast<size_t>(id)].get();
}

bool BundleContent::ReadMapTemplate(const std::string& contentDir, const std::string& file,
                                    const StructureContent& structure, MapTemplate& out, std::string& error) {
  const std::string path = contentDir + "/" + file;
  if (!LoadJsonFile(path, out.data, error)) return false;
  // The same checks as when the map is built: a bad bundle map stops start-up, not a level start.
  MapData data;
  if (!MapManager::ReadMap(out.data, path, structure, data, error)) return false;
  if (data.blocks.empty()) {
    error = path + ": blocks: the map has no blocks";
    return false;
  }
  out.file = file;
  out.name = out.data.contains("name") ? data.name : file;
  out.blockCount = static_cast<int>(data.blocks.size());
  return true;
}

bool BundleContent::Load(const std::string& contentDir, const StructureContent& structure, std::string& error) {
  packs.clear();
  terrains.clear();
  const std::string index = contentDir + "/bundles/index.json";
  if (std::filesystem::exists(index)) {
    nlohmann::json j;
    if (!LoadJsonFile(index, j, error)) return false;
    JsonReader r(index);
    std::vector<std::string> folders;
    if (r.IsObject(j, "")) {
      r.OnlyKeys(j, "", {"bundles"});
      const nlohmann::json* list = r.Array(j, "bundles", "", 256);
      if (list && list->empty()) r.Fail("bundles", "the list has no bundles");
      for (size_t i = 0; list && i < list->size() && r.ok(); ++i) {
        std::string f;
        if (r.StringValue((*list)[i], JsonReader::Path("bundles", i), f, 128) && !SafeRelativePath(f))
          r.Fail(JsonReader::Path("bundles", i), "expected a folder name inside content/bundles");
        folders.push_back(f);
      }
    }
    if (!r.ok()) {
      error = r.error();
      return false;
    }
    for (const std::string& f : folders)
      if (!LoadBundle(contentDir, f, structure, error)) return false;
  } else {
    Log::Warning("No map bundles: ", index, " is missing");
  }
  return LoadTerrains(contentDir, error);
}

bool BundleContent::LoadBundle(const std::string& contentDir, const std::string& folder,
                               const StructureContent& structure, std::string& error) {
  const std::string rel = "bundles/" + folder + "/";
  const std::string path = contentDir + "/" + rel + "bundle.json";
  nlohmann::json j;
  if (!LoadJsonFile(path, j, error)) return false;
  JsonReader r(path);
  if (!r.IsObject(j, "")) {
    error = r.error();
    return false;
  }
  r.OnlyKeys(j, "", {"goodsName", "bundleName", "bundleNameRU", "bundleNameCN", "isDefault", "unlockKeys",
                     "previewObject", "maps"});
  auto pack = std::make_unique<MapPackSO>();
  pack->goodsName = NonEmptyString(r, j, "goodsName", "");
  pack->bundleName = NonEmptyString(r, j, "bundleName", "");
  pack->bundleNameRU = NonEmptyString(r, j, "bundleNameRU", "");
  pack->bundleNameCN = NonEmptyString(r, j, "bundleNameCN", "");
  pack->isDefault = r.Bool(j, "isDefault", "", false);
  const nlohmann::json* keys = r.Array(j, "unlockKeys", "", 64, Need::Optional);
  for (size_t i = 0; keys && i < keys->size() && r.ok(); ++i) {
    std::string k;
    if (r.StringValue((*keys)[i], JsonReader::Path("unlockKeys", i), k, 256) && k.empty())
      r.Fail(JsonReader::Path("unlockKeys", i), "is empty");
    pack->unlockKeys.push_back(k);
  }
  for (const auto& other : packs)
    if (r.ok() && other->goodsName == pack->goodsName)
      r.Fail("goodsName", "'" + pack->goodsName + "' is already the name of another bundle");
  const std::string preview = r.String(j, "previewObject", "", "", Need::Required, 256);
  if (r.ok() && !SafeRelativePath(preview)) r.Fail("previewObject", "expected a file name inside the bundle's folder");
  const nlohmann::json* maps = r.Array(j, "maps", "", 1000);
  if (r.ok() && maps && maps->empty()) r.Fail("maps", "the bundle has no maps");
  std::vector<std::string> files;
  for (size_t i = 0; maps && i < maps->size() && r.ok(); ++i) {
    const nlohmann::json& m = (*maps)[i];
    const std::string where = JsonReader::Path("maps", i);
    if (!r.IsObject(m, where)) break;
    r.OnlyKeys(m, where, {"file", "instance", "campaign", "barrels"});
    MapTemplate t;
    const std::string file = r.String(m, "file", where, "", Need::Required, 256);
    if (r.ok() && !SafeRelativePath(file))
      r.Fail(JsonReader::Path(where, "file"), "expected a file name inside the bundle's folder");
    ReadInstance(r, m, where, *t.instance);
    ReadCampaign(r, m, where, *t.campaign);
    ReadBarrels(r, m, where, t.barrels);
    files.push_back(file);
    pack->maps.push_back(std::move(t));
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (!ReadMapTemplate(contentDir, rel + files[i], structure, pack->maps[i], error)) return false;
  if (!ReadMapTemplate(contentDir, rel + preview, structure, pack->previewObject, error)) return false;
  packs.push_back(std::move(pack));
  return true;
}

bool BundleContent::LoadTerrains(const std::string& contentDir, std::string& error) {
  const std::string path = contentDir + "/terrains/terrains.json";
  if (!std::filesystem::exists(path)) {
    Log::Warning("No terrain presets: ", path, " is missing");
    return true;
  }
  nlohmann::json j;
  if (!LoadJsonFile(path, j, error)) return false;
  JsonReader r(path);
  const nlohmann::json* list = nullptr;
  if (r.IsObject(j, "")) {
    r.OnlyKeys(j, "", {"presets"});
    list = r.Array(j, "presets", "", 64);
    if (list && list->empty()) r.Fail("presets", "the list has no terrains");
  }
  static constexpr std::initializer_list<const char*> kKinds = {"hills", "mountains", "mesas", "trees", "skyline"};
  for (size_t i = 0; list && i < list->size() && r.ok(); ++i) {
    const nlohmann::json& p = (*list)[i];
    const std::string where = JsonReader::Path("presets", i);
    if (!r.IsObject(p, where)) break;
    r.OnlyKeys(p, where, {"Name", "NameRU", "NameCN", "ground", "background", "sky"});
    TerrainPresetData t;
    t.file = path;
    t.Name = NonEmptyString(r, p, "Name", where);
    t.NameRU = NonEmptyString(r, p, "NameRU", where);
    t.NameCN = NonEmptyString(r, p, "NameCN", where);
    if (const nlohmann::json* g = r.Object(p, "ground", where)) {
      const std::string at = JsonReader::Path(where, "ground");
      r.OnlyKeys(*g, at, {"texture", "color"});
      t.groundTexture = r.String(*g, "texture", at, "ground", Need::Optional, 64);
      Color(r, *g, "color", at, &t.groundColor.x, 4);
    }
    const nlohmann::json* bs = r.Array(p, "background", where, 32, Need::Optional);
    for (size_t k = 0; bs && k < bs->size() && r.ok(); ++k) {
      const nlohmann::json& b = (*bs)[k];
      const std::string at = JsonReader::Path(JsonReader::Path(where, "background"), k);
      if (!r.IsObject(b, at)) break;
      r.OnlyKeys(b, at, {"kind", "color", "count", "radius", "spread", "height", "width", "seed"});
      TerrainPresetData::Backdrop d;
      d.kind = *(kKinds.begin() + r.Choice(b, "kind", at, kKinds, 0, Need::Required));
      Color(r, b, "color", at, &d.color.x, 3);
      d.count = r.Int(b, "count", at, d.count, Limits::Between(0, 400));
      d.radius = r.Float(b, "radius", at, d.radius, Limits::Positive(2000));
      d.spread = r.Float(b, "spread", at, d.spread, Limits::NotNegative(1000));
      r.Vec(b, "height", at, &d.height.x, 2, Limits::NotNegative(1000), Need::Optional);
      r.Vec(b, "width", at, &d.width.x, 2, Limits::NotNegative(1000), Need::Optional);
      d.seed = static_cast<uint32_t>(r.Int(b, "seed", at, 1, Limits::NotNegative(2147483647)));
      if (r.ok() && (d.height.x > d.height.y || d.width.x > d.width.y))
        r.Fail(at, "'height' and 'width' are [min, max] with min <= max");
      t.background.push_back(d);
    }
    if (const nlohmann::json* sky = r.Object(p, "sky", where)) {
      const std::string at = JsonReader::Path(where, "sky");
      r.OnlyKeys(*sky, at, {"top", "horizon", "groundAmbient", "sunDirection", "sunColor", "sunIntensity",
                            "ambientIntensity", "fogDensity", "fogStart"});
      Color(r, *sky, "top", at, &t.skyTop.x, 3);
      Color(r, *sky, "horizon", at, &t.skyHorizon.x, 3);
      Color(r, *sky, "groundAmbient", at, &t.groundAmbient.x, 3);
      Color(r, *sky, "sunColor", at, &t.sunColor.x, 3);
      r.Vec(*sky, "sunDirection", at, &t.sunDirection.x, 3, Limits::Between(-1, 1), Need::Optional);
      if (r.ok() && t.sunDirection.y >= -0.05f) r.Fail(JsonReader::Path(at, "sunDirection"), "must point down (y < 0)");
      t.sunIntensity = r.Float(*sky, "sunIntensity", at, t.sunIntensity, Limits::NotNegative(10));
      t.ambientIntensity = r.Float(*sky, "ambientIntensity", at, t.ambientIntensity, Limits::NotNegative(10));
      t.fogDensity = r.Float(*sky, "fogDensity", at, t.fogDensity, Limits::NotNegative(1));
      t.fogStart = r.Float(*sky, "fogStart", at, t.fogStart, Limits::NotNegative(10000));
      if (r.ok()) t.sunDirection = glm::normalize(t.sunDirection);
    }
    terrains.push_back(std::move(t));
  }
  if (!r.ok()) {
    error = r.error();
    terrains.clear();
    return false;
  }
  return true;
}

}  // namespace qorm
