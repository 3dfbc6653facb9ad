/*
 * Reads the map bundles and terrain presets from the content folder and checks them at load time.
 * The bundle index names folders; each folder's bundle.json lists maps with their settings, and
 * each map file is then parsed with the same reader the map manager uses. Faults gather in a
 * JsonReader that names the place, and the first failing file ends the load with its message. A
 * missing index or terrain file is just a warning, but a file that exists must be valid.
 */
#include "game/maps/BundleContent.h"

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "game/maps/MapManager.h"
#include "game/structure/StructureContent.h"

namespace qorm {

namespace {

// Content names a file by a plain relative path: no way out of the content folder.
bool SafeRelativePath(const std::string& p) {
  // Refuses an empty name, an absolute path and backslashes, which some platforms treat as
  // separators.
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  size_t start = 0;
  // Checks the parts between slashes one at a time. "a/b.json" passes, while "a//b", "../b" and
  // "maps/" fail, the last because its final part is empty. Using <= lets the loop reach that
  // empty part after a trailing slash.
  while (start <= p.size()) {
    const size_t end = p.find('/', start);
    const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// Reports an empty string as a fault of its own, but just when the read itself went well, so an
// earlier fault is not followed by a misleading one.
std::string NonEmptyString(JsonReader& r, const nlohmann::json& obj, const char* key, const std::string& where) {
  std::string s = r.String(obj, key, where);
  if (r.ok() && s.empty()) r.Fail(where, std::string("'") + key + "' is empty");
  return s;
}

// Reads n consecutive floats into out. A missing key is fine and leaves the caller's defaults in
// place. Values above 1 are allowed, up to 4.
bool Color(JsonReader& r, const nlohmann::json& obj, const char* key, const std::string& where, float* out, int n) {
  if (!obj.contains(key)) return true;
  if (!r.Vec(obj, key, where, out, n, false)) return false;
  for (int i = 0; i < n; ++i)
    if (out[i] < 0 || out[i] > 4) r.Fail(where, std::string("'") + key + "' must hold values from 0 to 4");
  return r.ok();
}

// The list is optional; an entry must be exactly three numbers, so [1, 2] is a fault and not a
// point with z left at 0.
void ReadBarrels(JsonReader& r, const nlohmann::json& entry, const std::string& where, std::vector<glm::vec3>& out) {
  if (!entry.contains("barrels")) return;
  const nlohmann::json* bs = r.Array(entry, "barrels", where);
  if (!bs) return;
  for (size_t i = 0; i < bs->size() && r.ok(); ++i) {
    const nlohmann::json& b = (*bs)[i];
    const std::string at = where + ".barrels[" + std::to_string(i) + "]";
    if (!b.is_array() || b.size() != 3 || !b[0].is_number() || !b[1].is_number() || !b[2].is_number()) {
      r.Fail(at, "expected [x, y, z]");
      return;
    }
    out.emplace_back(b[0].get<float>(), b[1].get<float>(), b[2].get<float>());
  }
}

// Without an "instance" object the map keeps the defaults of MapInstance; with one, fields left
// out take the defaults written here.
void ReadInstance(JsonReader& r, const nlohmann::json& entry, const std::string& where, MapInstance& mi) {
  if (!entry.contains("instance")) return;
  const nlohmann::json& j = entry["instance"];
  const std::string at = where + ".instance";
  if (!j.is_object()) {
    r.Fail(at, "must be an object");
    return;
  }
  mi.username = r.String(j, "username", at, "", false);
  const std::string author = r.String(j, "author", at, "Developer", false);
  if (r.ok() && !MapInstance::CreationFromName(author, mi.author))
    r.Fail(at, "unknown author '" + author + "' (Developer, UserConcept or UserMap)");
  mi.connectionForceMult = r.Float(j, "connectionForceMult", at, 1);
  mi.objectHealth = r.Float(j, "objectHealth", at, 1);
  mi.maxEarnings = r.Float(j, "maxEarnings", at, 25);
  // The range is tested as a negated "inside", so a NaN would be refused too. Zero is outside, 100
  // is inside.
  if (r.ok() && !(mi.connectionForceMult > 0 && mi.connectionForceMult <= 100))
    r.Fail(at, "'connectionForceMult' must lie in (0, 100]");
  if (r.ok() && !(mi.objectHealth > 0 && mi.objectHealth <= 100)) r.Fail(at, "'objectHealth' must lie in (0, 100]");
  if (r.ok() && !(mi.maxEarnings >= 0 && mi.maxEarnings <= 1e6f)) r.Fail(at, "'maxEarnings' must lie in [0, 1000000]");
}

// An entry without "campaign" keeps the defaults of MapCompaign. The checks wait until the reads
// have succeeded, so they do not judge values from a failed read.
void ReadCampaign(JsonReader& r, const nlohmann::json& entry, const std::string& where, MapCompaign& mc) {
  if (!entry.contains("campaign")) return;
  const nlohmann::json& j = entry["campaign"];
  const std::string at = where + ".campaign";
  if (!j.is_object()) {
    r.Fail(at, "must be an object");
    return;
  }
  mc.star1Precentage = r.Int(j, "star1Precentage", at, 25);
  mc.star2Precentage = r.Int(j, "star2Precentage", at, 50);
  mc.star3Precentage = r.Int(j, "star3Precentage", at, 75);
  mc.star4Precentage = r.Int(j, "star4Precentage", at, 99);
  mc.starsEarned = r.Int(j, "starsEarned", at, 0);
  mc.maxFirePower = r.Int(j, "maxFirePower", at, 50);
  if (!r.ok()) return;
  // Each threshold is compared with the one before it. The defaults 25, 50, 75, 99 pass; 50, 25
  // fails at the second star. Equal neighbours are accepted, since the test is p < last.
  int last = 0;
  for (int n = 1; n <= 4; ++n) {
    const int p = mc.StarPercentage(n);
    if (p < 1 || p > 100 || p < last) {
      r.Fail(at, "star thresholds must rise from 1 to 100 percent");
      return;
    }
    last = p;
  }
  if (mc.starsEarned < 0 || mc.starsEarned > 4) r.Fail(at, "'starsEarned' must lie in 0-4");
  if (mc.maxFirePower < 0) r.Fail(at, "'maxFirePower' must not be negative");
}

}  // namespace

// The pack stays owned by this object, so the pointer must not be kept across another Load, which
// clears the list.
MapPackSO* BundleContent::Pack(int id) const {
  if (id < 0 || id >= BundleCount()) return nullptr;
  return packs[static_cast<size_t>(id)].get();
}

// Fills the data, file, name and block count of `out` and touches nothing else in it, so settings
// read earlier from bundle.json survive.
bool BundleContent::ReadMapTemplate(const std::string& contentDir, const std::string& file,
                                    const StructureContent& structure, MapTemplate& out, std::string& error) {
  const std::string path = contentDir + "/" + file;
  if (!LoadJsonFile(path, out.data, error)) return false;
  // The same checks as when the map is built: a bad bundle map stops start-up, not a level start.
  MapData data;
  // The parsed MapData serves for checking, the name and the block count; the template keeps the
  // raw JSON.
  if (!MapManager::ReadMap(out.data, path, structure, data, error)) return false;
  if (data.blocks.empty()) {
    error = path + ": blocks: the map has no blocks";
    return false;
  }
  out.file = file;
  // A map without a "name" goes by its path relative to the content folder.
  out.name = out.data.contains("name") ? data.name : file;
  out.blockCount = static_cast<int>(data.blocks.size());
  return true;
}

bool BundleContent::Load(const std::string& contentDir, const StructureContent& structure, std::string& error) {
  // A second Load starts afresh; otherwise the bundles would clash with their own earlier
  // goodsName.
  packs.clear();
  terrains.clear();
  const std::string index = contentDir + "/bundles/index.json";
  if (std::filesystem::exists(index)) {
    nlohmann::json j;
    if (!LoadJsonFile(index, j, error)) return false;
    JsonReader r(index);
    // `list` is null when the top level is not an object, hence the guards before its uses. The
    // dereference further down comes after the r.ok() check and relies on Array recording a fault
    // whenever it returns null.
    const nlohmann::json* list = j.is_object() ? r.Array(j, "bundles", "top level") : nullptr;
    if (!j.is_object()) r.Fail("top level", "must be an object");
    if (list && list->empty()) r.Fail("bundles", "the list has no bundles");
    for (size_t i = 0; list && i < list->size() && r.ok(); ++i) {
      const nlohmann::json& e = (*list)[i];
      if (!e.is_string() || !SafeRelativePath(e.get<std::string>()))
        r.Fail("bundles[" + std::to_string(i) + "]", "expected a folder name inside content/bundles");
    }
    if (!r.ok()) {
      error = r.error();
      return false;
    }
    // The whole index has been checked by now, so no bundle is opened if one of the folder names
    // is bad. Bundles keep the order of the index, which also gives them their ids.
    for (const nlohmann::json& e : *list)
      if (!LoadBundle(contentDir, e.get<std::string>(), structure, error)) return false;
  } else {
    Log::Warning("No map bundles: ", index, " is missing");
  }
  return LoadTerrains(contentDir, error);
}

// Works in two stages: first bundle.json is read and checked in full, then the map files it names
// are opened. The pack joins the list after both have succeeded.
bool BundleContent::LoadBundle(const std::string& contentDir, const std::string& folder,
                               const StructureContent& structure, std::string& error) {
  const std::string rel = "bundles/" + folder + "/";
  const std::string path = contentDir + "/" + rel + "bundle.json";
  nlohmann::json j;
  if (!LoadJsonFile(path, j, error)) return false;
  JsonReader r(path);
  if (!j.is_object()) {
    error = path + ": top level: must be an object";
    return false;
  }
  auto pack = std::make_unique<MapPackSO>();
  pack->goodsName = NonEmptyString(r, j, "goodsName", "top level");
  pack->bundleName = NonEmptyString(r, j, "bundleName", "top level");
  pack->bundleNameRU = NonEmptyString(r, j, "bundleNameRU", "top level");
  pack->bundleNameCN = NonEmptyString(r, j, "bundleNameCN", "top level");
  pack->isDefault = r.Bool(j, "isDefault", "top level", false);
  if (j.contains("unlockKeys")) {
    if (const nlohmann::json* keys = r.Array(j, "unlockKeys", "top level"))
      for (size_t i = 0; i < keys->size() && r.ok(); ++i) {
        const nlohmann::json& k = (*keys)[i];
        if (!k.is_string() || k.get<std::string>().empty())
          r.Fail("unlockKeys[" + std::to_string(i) + "]", "expected a key name");
        else
          pack->unlockKeys.push_back(k.get<std::string>());
      }
  }
  // The new pack is not in the list yet, so it is compared with earlier bundles and not with
  // itself.
  for (const auto& other : packs)
    if (r.ok() && other->goodsName == pack->goodsName)
      r.Fail("goodsName", "'" + pack->goodsName + "' is already the name of another bundle");
  const std::string preview = r.String(j, "previewObject", "top level");
  if (r.ok() && !SafeRelativePath(preview)) r.Fail("previewObject", "expected a file name inside the bundle's folder");
  const nlohmann::json* maps = r.Array(j, "maps", "top level");
  if (r.ok() && maps && maps->empty()) r.Fail("maps", "the bundle has no maps");
  // files[i] belongs to pack->maps[i]: both are appended together, and the second stage depends on
  // that pairing.
  std::vector<std::string> files;
  for (size_t i = 0; maps && i < maps->size() && r.ok(); ++i) {
    const nlohmann::json& m = (*maps)[i];
    const std::string where = "maps[" + std::to_string(i) + "]";
    if (!m.is_object()) {
      r.Fail(where, "must be an object");
      break;
    }
    MapTemplate t;
    const std::string file = r.String(m, "file", where);
    if (r.ok() && !SafeRelativePath(file)) r.Fail(where, "'file' must name a file inside the bundle's folder");
    // The settings go into the template before its map file is read, and ReadMapTemplate leaves
    // them alone.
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
  // The preview is read like a map, so it too must have blocks, but it stays out of the pack's map
  // list.
  if (!ReadMapTemplate(contentDir, rel + preview, structure, pack->previewObject, error)) return false;
  packs.push_back(std::move(pack));
  return true;
}

// Matching is exact, including case: "hills" is known, "Hills" is not.
bool TerrainPresetData::KnownBackdrop(const std::string& kind) {
  for (const char* k : {"hills", "mountains", "mesas", "trees", "skyline"})
    if (kind == k) return true;
  return false;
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
  const nlohmann::json* list = j.is_object() ? r.Array(j, "presets", "top level") : nullptr;
  if (!j.is_object()) r.Fail("top level", "must be an object");
  if (list && list->empty()) r.Fail("presets", "the list has no terrains");
  for (size_t i = 0; list && i < list->size() && r.ok(); ++i) {
    const nlohmann::json& p = (*list)[i];
    const std::string where = "presets[" + std::to_string(i) + "]";
    if (!p.is_object()) {
      r.Fail(where, "must be an object");
      break;
    }
    TerrainPresetData t;
    t.file = path;
    t.Name = NonEmptyString(r, p, "Name", where);
    t.NameRU = NonEmptyString(r, p, "NameRU", where);
    t.NameCN = NonEmptyString(r, p, "NameCN", where);
    // Without a "ground" object the preset's default look stays. When there is one but it names no
    // texture, "ground" is used.
    if (const auto g = p.find("ground"); g != p.end() && r.ok()) {
      const std::string at = where + ".ground";
      if (!g->is_object()) r.Fail(at, "must be an object");
      else {
        t.groundTexture = r.String(*g, "texture", at, "ground", false);
        // Passing the address of x lets Color fill the four components, which lie next to each
        // other.
        Color(r, *g, "color", at, &t.groundColor.x, 4);
      }
    }
    if (p.contains("background") && r.ok())
      if (const nlohmann::json* bs = r.Array(p, "background", where))
        for (size_t k = 0; k < bs->size() && r.ok(); ++k) {
          const nlohmann::json& b = (*bs)[k];
          const std::string at = where + ".background[" + std::to_string(k) + "]";
          if (!b.is_object()) {
            r.Fail(at, "must be an object");
            break;
          }
          TerrainPresetData::Backdrop d;
          d.kind = r.String(b, "kind", at);
          if (r.ok() && !TerrainPresetData::KnownBackdrop(d.kind))
            r.Fail(at, "unknown kind '" + d.kind + "' (hills, mountains, mesas, trees or skyline)");
          Color(r, b, "color", at, &d.color.x, 3);
          // Passing the current value as the default keeps the Backdrop's own number when the key
          // is missing.
          d.count = r.Int(b, "count", at, d.count);
          d.radius = r.Float(b, "radius", at, d.radius);
          d.spread = r.Float(b, "spread", at, d.spread);
          r.Vec(b, "height", at, &d.height.x, 2, false);
          r.Vec(b, "width", at, &d.width.x, 2, false);
          // A negative seed wraps around in the cast: -1 becomes 4294967295, which is still a
          // fixed, repeatable value.
          d.seed = static_cast<uint32_t>(r.Int(b, "seed", at, 1));
          if (r.ok() && (d.count < 0 || d.count > 400)) r.Fail(at, "'count' must lie in 0-400");
          // x is the minimum and y the maximum: [2, 5] and [3, 3] pass, [5, 2] and [-1, 4] fail.
          if (r.ok() && (d.height.x > d.height.y || d.width.x > d.width.y || d.height.x < 0 || d.width.x < 0))
            r.Fail(at, "'height' and 'width' are [min, max] with 0 <= min <= max");
          t.background.push_back(d);
        }
    if (const auto s = p.find("sky"); s != p.end() && r.ok()) {
      const std::string at = where + ".sky";
      if (!s->is_object()) r.Fail(at, "must be an object");
      else {
        Color(r, *s, "top", at, &t.skyTop.x, 3);
        Color(r, *s, "horizon", at, &t.skyHorizon.x, 3);
        Color(r, *s, "groundAmbient", at, &t.groundAmbient.x, 3);
        Color(r, *s, "sunColor", at, &t.sunColor.x, 3);
        r.Vec(*s, "sunDirection", at, &t.sunDirection.x, 3, false);
        // The test applies to the vector as written, before normalising, so the limit of -0.05
        // depends on its length: [0, -0.04, 0] is refused although it points straight down.
        if (r.ok() && (t.sunDirection.y >= -0.05f)) r.Fail(at, "'sunDirection' must point down (y < 0)");
        t.sunIntensity = r.Float(*s, "sunIntensity", at, t.sunIntensity);
        t.ambientIntensity = r.Float(*s, "ambientIntensity", at, t.ambientIntensity);
        t.fogDensity = r.Float(*s, "fogDensity", at, t.fogDensity);
        t.fogStart = r.Float(*s, "fogStart", at, t.fogStart);
        // The check above guarantees a y component below zero, so the length cannot be zero here.
        // For example, [0, -2, 0] becomes [0, -1, 0].
        if (r.ok()) t.sunDirection = glm::normalize(t.sunDirection);
      }
    }
    terrains.push_back(std::move(t));
  }
  if (!r.ok()) {
    error = r.error();
    // The preset being read when a fault appeared may already have been added, so the list is
    // emptied instead of being left half filled.
    terrains.clear();
    return false;
  }
  return true;
}

}  // namespace qorm
