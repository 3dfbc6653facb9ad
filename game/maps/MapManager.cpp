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

bool MapManager::LoadMap(const nlohmann::json& map, const std::string& source, std::string& error) {
  if (!content) {
    error = source + ": no structure content loaded";
    return false;
  }
  JsonReader r(source);
  if (!map.is_object()) {
    error = source + ": top level: must be an object";
    return false;
  }
  const nlohmann::json* blocks = r.Array(map, "blocks", "top level");
  const float force = r.Float(map, "connectionForce", "top level", 2000);
  const float health = r.Float(map, "objectHealth", "top level", 1);
  // Check every entry before touching the scene, so a bad map leaves the old one in place.
  struct Entry {
    BlockType* type;
    MaterialType* material;
    glm::vec3 pos, rot;
    bool disconnected;
    float force;
  };
  std::vector<Entry> entries;
  if (blocks) {
    entries.reserve(blocks->size());
    for (size_t i = 0; i < blocks->size() && r.ok(); ++i) {
      const nlohmann::json& b = (*blocks)[i];
      const std::string where = "blocks[" + std::to_string(i) + "]";
      if (!b.is_object()) {
        r.Fail(where, "must be an object");
        break;
      }
      Entry e{};
      const std::string bt = r.String(b, "block", where);
      const std::string mt = r.String(b, "material", where);
      if (!r.ok()) break;
      e.type = content->FindBlock(bt);
      e.material = content->FindMaterial(mt);
      if (!e.type) r.Fail(where, "unknown block '" + bt + "'");
      if (!e.material) r.Fail(where, "unknown material '" + mt + "'");
      r.Vec(b, "position", where, &e.pos.x, 3, true);
      r.Vec(b, "rotation", where, &e.rot.x, 3, false);
      e.disconnected = r.Bool(b, "disconnected", where, false);
      e.force = r.Float(b, "forceSetConnection", where, 0);
      entries.push_back(e);
    }
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }

  Scene* scene = gameObject()->scene();
  if (GameObject* old = mapRoot.Get()) scene->DestroyImmediate(old);
  if (DebriManager* dm = DebriManager::instance) {
    dm->ClearAll();
    dm->connectionForce = force;
  }
  if (GameManager::Instance) GameManager::Instance->SetObjectHealth(health);
  GameObject* root = scene->CreateObject("Map");
  mapRoot = root;
  currentMapName = map.value("name", source);
  for (const Entry& e : entries) {
    GameObject* block = content->CreateBlock(*scene, e.type, e.material, e.pos, QuatFromEuler(e.rot), root);
    if (auto* d = block->GetComponent<Destructable>()) {
      d->disconnected = e.disconnected;
      d->forceSetConnection = e.force;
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
