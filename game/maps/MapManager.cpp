#include "game/maps/MapManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/flow/GameManager.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/structure/StructureContent.h"

namespace qorm {

MapManager* MapManager::instance = nullptr;

MapManager::~MapManager() {
  if (instance == this) instance = nullptr;
}

void MapManager::Awake() { instance = this; }

bool MapManager::LoadMapFile(const std::string& path, std::string& error) {
  nlohmann::json j;
  if (!LoadJsonFile(path, j, error)) return false;
  return LoadMap(j, path, error);
}

bool MapManager::ReadMap(const nlohmann::json& map, const std::string& source, const StructureContent& content,
                         MapData& out, std::string& error) {
  JsonReader r(source);
  if (!r.IsObject(map, "")) {
    error = r.error();
    return false;
  }
  out.name = r.String(map, "name", "", source, Need::Optional, 256);
  const nlohmann::json* blocks = r.Array(map, "blocks", "", kMaxBlocks);
  out.connectionForce = r.Float(map, "connectionForce", "", 2000, Limits::Positive(1e9));
  out.objectHealth = r.Float(map, "objectHealth", "", 1, Limits::Positive(1e6));
  out.blocks.clear();
  if (blocks && r.ok()) {
    out.blocks.reserve(blocks->size());
    for (size_t i = 0; i < blocks->size() && r.ok(); ++i) {
      const nlohmann::json& b = (*blocks)[i];
      const std::string where = JsonReader::Path("blocks", i);
      if (!r.IsObject(b, where)) break;
      r.OnlyKeys(b, where, {"block", "material", "position", "rotation", "disconnected", "forceSetConnection"});
      MapData::Block e{};
      const std::string bt = r.String(b, "block", where, "", Need::Required, 64);
      const std::string mt = r.String(b, "material", where, "", Need::Required, 64);
      if (!r.ok()) break;
      e.type = content.FindBlock(bt);
      e.material = content.FindMaterial(mt);
      if (!e.type) r.Fail(JsonReader::Path(where, "block"), "unknown block '" + bt + "'");
      if (!e.material) r.Fail(JsonReader::Path(where, "material"), "unknown material '" + mt + "'");
      StructureContent::ReadWorldPosition(r, b, "position", where, e.position, Need::Required);
      // Euler angles in degrees.
      r.Vec(b, "rotation", where, &e.rotation.x, 3, Limits::Between(-3600, 3600), Need::Optional);
      e.disconnected = r.Bool(b, "disconnected", where, false);
      e.forceSetConnection = r.Float(b, "forceSetConnection", where, 0, Limits::NotNegative(1e9));
      out.blocks.push_back(e);
    }
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  return true;
}

bool MapManager::LoadMap(const nlohmann::json& map, const std::string& source, std::string& error) {
  if (!content) {
    error = source + ": no structure content loaded";
    return false;
  }
  // Check every entry before touching the scene, so a bad map leaves the old one in place.
  MapData data;
  if (!ReadMap(map, source, *content, data, error)) return false;
  const float force = data.connectionForce;
  const float health = data.objectHealth;
  const std::string& name = data.name;
  const std::vector<MapData::Block>& entries = data.blocks;

  Scene* scene = gameObject()->scene();
  if (GameObject* old = mapRoot.Get()) scene->DestroyImmediate(old);
  if (DebriManager* dm = DebriManager::instance) {
    dm->ClearAll();
    dm->connectionForce = force;
  }
  if (GameManager::Instance) GameManager::Instance->SetObjectHealth(health);
  GameObject* root = scene->CreateObject("Map");
  mapRoot = root;
  currentMapName = name;
  for (const MapData::Block& e : entries) {
    GameObject* block =
        content->CreateBlock(*scene, e.type, e.material, e.position, QuatFromEuler(e.rotation), root);
    if (auto* d = block->GetComponent<Destructable>()) {
      d->disconnected = e.disconnected;
      d->forceSetConnection = e.forceSetConnection;
    }
  }
  armed_ = false;
  StopRoutine(arming_);
  arming_ = StartRoutine(ArmLater());
  Log::Info("Map '", currentMapName, "': ", entries.size(), " blocks");
  return true;
}

Routine MapManager::ArmLater() {
  // Blocks register on their first frame; arm them once they all have.
  for (int i = 0; i < framesBeforeArming; ++i) co_await NextFrame();
  if (DebriManager* dm = DebriManager::instance) dm->RequiresDestructableUpdate();
  armed_ = true;
}

}  // namespace qorm
