/*
 * Runs one game content reader on arbitrary bytes and reports whether it loaded them or how it
 * refused. Feed writes the bytes over one file in a private copy of the real content, then calls
 * the reader for that kind on the copy. Material, block and armoury inputs get a fresh scene,
 * while map, bundle, terrain and scenario inputs share one world that lives as long as the
 * process. Prepare does the costly setup ahead of the first input, and WellFormed judges the form
 * of a refusal.
 */
#include "ContentInputs.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "game/flow/GameWorld.h"
#include "game/flow/Scenario.h"
#include "game/localisation/LocalisedTexts.h"
#include "game/maps/BundleContent.h"
#include "game/maps/MapManager.h"
#include "game/structure/StructureContent.h"
#include "game/weapons/ArmouryReader.h"

namespace qorm::fuzz {

namespace fs = std::filesystem;

namespace {
// One copy of the real content per process; each input overwrites the one file it stands for.
const std::string& Scratch() {
  // The static initialiser makes the copy on the first call and later calls reuse it. The process
  // id keeps fuzzers running side by side apart, and remove_all clears what an earlier process
  // with the same id left behind.
  static const std::string dir = [] {
    const std::string d = (fs::temp_directory_path() / ("qorm-fuzz-" + std::to_string(getpid()))).string();
    fs::remove_all(d);
    fs::create_directories(d);
    fs::copy(QORM_CONTENT_DIR, d + "/content", fs::copy_options::recursive);
    return d + "/content";
  }();
  return dir;
}

void Write(const std::string& path, const std::string& data) {
  // Truncating keeps the tail of a longer earlier input out of a shorter one, and binary mode
  // passes the bytes unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Original(const std::string& rel) {
  // Reads from the source content, not the scratch copy, which may still hold an earlier input.
  std::ifstream in(std::string(QORM_CONTENT_DIR) + "/" + rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A world to read maps and scenarios against, built once: structure, managers and weapons.
struct World {
  Scene scene;
  GameWorld world;
  bool built = false;
  World() {
    PhysicsWorld::Install(scene);
    GameWorldOptions o;
    o.startMap.clear();
    o.hud = false;
    o.effects = false;
    o.player = false;
    std::string error;
    // A failed build is kept in the flag and printed here; Feed aborts on it, so that a broken
    // setup is not taken for a reader's refusal.
    built = world.Build(scene, o, error);
    if (!built) fprintf(stderr, "fuzz world: %s\n", error.c_str());
  }
};
World& TheWorld() {
  static World* w = new World();  // lives to the end: the fuzzer exits without unwinding
  return *w;
}

// Fewer templates for the material runs: their cost is the fracture, not the reading.
const char* kLightBlocks =
    R"({"fracture": {"variantsPerShape": 1, "seed": 1, "minPieces": 6, "maxPieces": 6},
        "blocks": [{"name": "Cube", "shape": "cube"}, {"name": "Slab", "shape": "slab"}]})";
}  // namespace

const std::vector<std::string>& Kinds() {
  static const std::vector<std::string> k = {"materials", "blocks", "armoury", "map",
                                             "bundle",    "terrains", "texts", "scenario"};
  return k;
}

void Prepare(const std::string& kind) {
  Scratch();
  // These are the kinds for which Feed calls TheWorld. A kind missing here would still work, but
  // would build the world during its first input.
  if (kind == "map" || kind == "bundle" || kind == "terrains" || kind == "scenario") TheWorld();
}

std::string FileOf(const std::string& kind) {
  if (kind == "materials") return "structure/materials.json";
  if (kind == "blocks") return "structure/blocks.json";
  if (kind == "armoury") return "weapons/armoury.json";
  if (kind == "map") return "maps/test.json";
  if (kind == "bundle") return "bundles/00_village/bundle.json";
  if (kind == "terrains") return "terrains/terrains.json";
  if (kind == "texts") return "texts/player.json";
  // Scenario is the fallback, so an unknown kind also ends up here.
  return "scenario.json";
}

Outcome Feed(const std::string& kind, const std::string& data) {
  Outcome o;
  const std::string dir = Scratch();
  const std::string path = dir + "/" + FileOf(kind);
  if (kind == "materials" || kind == "blocks") {
    // Both files are written on each run because the reader takes the whole folder: a materials
    // run after a blocks run must not meet the previous input in blocks.json.
    Write(dir + "/structure/materials.json", kind == "materials" ? data : Original("structure/materials.json"));
    Write(dir + "/structure/blocks.json", kind == "blocks" ? data : std::string(kLightBlocks));
    Scene s;
    PhysicsWorld::Install(s);
    StructureContent c;
    o.loaded = c.Load(s, dir + "/structure", o.error);
  } else if (kind == "armoury") {
    Write(path, data);
    Scene s;
    PhysicsWorld::Install(s);
    GameObject* templates = s.CreateObject("templates");
    templates->MarkAsPrefab();
    LoadedArmoury a;
    o.loaded = LoadArmoury(s, templates, path, a, o.error);
  } else if (kind == "map") {
    World& w = TheWorld();
    if (!w.built) abort();
    Write(path, data);
    o.loaded = w.world.mapManager->LoadMapFile(path, o.error);
    if (o.loaded)  // let the blocks register, join and settle a moment
      for (int i = 0; i < 3; ++i) w.scene.Frame(1.0 / 60.0);
  } else if (kind == "bundle" || kind == "terrains") {
    World& w = TheWorld();
    if (!w.built) abort();
    Write(path, data);
    BundleContent b;
    o.loaded = b.Load(dir, *w.world.content, o.error);
  } else if (kind == "texts") {
    Write(path, data);
    o.loaded = LocalisedTexts::LoadFile(path, o.error);
    // The loaded texts are held statically, so they are dropped before the next input.
    LocalisedTexts::Clear();
  } else {
    World& w = TheWorld();
    if (!w.built) abort();
    Write(path, data);
    nlohmann::json j;
    ScenarioScript script;
    std::string endless;
    // The first step that fails leaves its message in o.error and stops the chain, so a script is
    // checked only after it has been read and parsed.
    o.loaded = LoadJsonFile(path, j, o.error) && ParseScenario(j, path, script, o.error) &&
               CheckScenarioWeapons(script, path, o.error);
    // A script can be valid and still be turned down here. The message goes into its own string
    // and replaces o.error only when the check fails.
    if (o.loaded && !CheckScenarioEnds(script, path, endless)) {
      o.loaded = false;
      o.error = endless;
    }
  }
  return o;
}

bool WellFormed(const Outcome& o) {
  if (o.loaded) return true;
  const std::string& e = o.error;
  if (e.find('\n') != std::string::npos) return false;
  if (e.rfind(Scratch() + "/", 0) != 0) return false;
  const size_t a = e.find(": ");
  if (a == std::string::npos) return false;
  // For "<copy>/maps/test.json: blocks: bad value", a is the separator after the file and b the
  // one after the place. At least one character must follow b, so a message that ends in ": " is
  // rejected.
  const size_t b = e.find(": ", a + 2);
  return b != std::string::npos && b + 2 < e.size();
}

}  // namespace qorm::fuzz
