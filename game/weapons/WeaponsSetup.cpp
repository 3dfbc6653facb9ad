/*
 * Turns the armoury file into live scene objects and places its barrels. The components share one
 * root that stays inactive until its data is filled in. The barrel weapon and positions outlive
 * the setup call in a static plan, so PlaceBarrels can run again later; PlaceBarrelsAt takes its
 * weapon from the same plan, so both place nothing until SetUpWeapons has filled it.
 */
#include "game/weapons/WeaponsSetup.h"

#include "engine/audio/Audio.h"
#include "game/flow/ProceduralSounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/flow/GameWorld.h"
#include "game/maps/MapManager.h"
#include "game/weapons/ArmouryReader.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/WeaponsPanel.h"
#include "game/weapons/WeaponTemplates.h"
#include "game/weapons/Weaponry.h"

namespace qorm {

namespace {

// Barrel positions and weapon kept for PlaceBarrels (the map may be rebuilt later).
struct BarrelPlan {
  Gun* gun = nullptr;
  std::vector<glm::vec3> positions;
};
BarrelPlan& Plan() {
  static BarrelPlan p;
  return p;
}

// Static storage keeps the deals alive after SetUpWeapons returns; another setup replaces the
// earlier ones.
std::vector<std::unique_ptr<SpecialDeal>>& Deals() {
  static std::vector<std::unique_ptr<SpecialDeal>> d;
  return d;
}

}  // namespace

int PlaceBarrels(Scene& scene) { return PlaceBarrelsAt(scene, Plan().positions); }

int PlaceBarrelsAt(Scene& scene, const std::vector<glm::vec3>& positions) {
  BarrelPlan& p = Plan();
  // Having no barrel weapon, no prefab or no positions is not an error: the count is simply 0.
  if (!p.gun || !p.gun->placePrefab || positions.empty()) return 0;
  GameObject* root = MapManager::MapRoot();
  int n = 0;
  for (const glm::vec3& pos : positions) {
    scene.Instantiate(p.gun->placePrefab.Get(), pos, glm::quat(1, 0, 0, 0), root);
    ++n;
  }
  return n;
}

bool SetUpWeapons(Scene& scene, GameWorld& world, const GameWorldOptions& options, std::string& error, WeaponsWorld* out) {
  GameObject* templates = scene.CreateObject("Weapon templates");
  templates->MarkAsPrefab();
  LoadedArmoury loaded;
  // Loading comes before the root is created, so a bad file leaves only the templates object to
  // remove.
  if (!LoadArmoury(scene, templates, options.contentDir + "/weapons/armoury.json", loaded, error)) {
    scene.DestroyImmediate(templates);
    return false;
  }
  GameObject* root = scene.CreateObject("Weapons");
  root->SetActive(false);  // scene data first, then the components wake up
  auto* weaponry = root->AddComponent<Weaponry>();
  weaponry->storage = loaded.guns;
  // The index in this list is the weapon id: the barrel lookup below uses FindGun's result to
  // index it.
  for (auto& g : *loaded.guns) weaponry->guns.push_back(g.get());
  auto* manager = root->AddComponent<ExplosionManager>();
  auto* clock = root->AddComponent<qorm::TimerClock>();
  auto* timer = root->AddComponent<TimerController>();
  timer->TimerClock = clock;
  auto* shooting = root->AddComponent<PlayerShooting>();
  GameObject* panel = nullptr;
  if (options.hud) panel = BuildWeaponsPanel(scene, timer, clock, shooting);
  root->SetActive(true);
  // The deals load only after the root is active and its components are in place.
  for (auto& d : loaded.deals) d->LoadDeal();
  Deals() = std::move(loaded.deals);
  if (options.effects && world.sound) {
    BuildBreakSounds(scene, templates, world.sound);
    GameObject* music = scene.CreateObject("Music", world.managers);
    auto* src = music->AddComponent<AudioSource>();
    src->loop = true;
    // The source has no clip at this point, so there is nothing to play on waking.
    src->playOnAwake = false;
    world.sound->musSource = src;
    world.sound->SetNewMusVolume(world.sound->Musvolume);
    // The loop is made on a worker thread so start-up does not wait for it; it starts when ready.
    music->AddComponent<AudioClipLoader>()->pending = ProceduralSounds::MakeAsync("music_loop");
  }
  // Cleared first so that an armoury naming no barrel weapon does not keep the gun of an earlier
  // setup.
  Plan().gun = nullptr;
  Plan().positions = loaded.barrels;
  if (!loaded.barrelWeapon.empty()) {
    const int id = weaponry->FindGun(loaded.barrelWeapon);
    if (id < 0) {
      error = options.contentDir + "/weapons/armoury.json: barrelWeapon: no weapon \"" + loaded.barrelWeapon + "\"";
      return false;
    }
    Plan().gun = weaponry->guns[static_cast<size_t>(id)];
  }
  // Without a start map nothing is placed now, but the plan stays filled for a later PlaceBarrels.
  const int barrels = options.startMap.empty() ? 0 : PlaceBarrels(scene);
  Log::Info("Weapons: ", weaponry->guns.size(), " weapons, ", barrels, " barrels");
  if (out) *out = {root, weaponry, manager, timer, shooting, panel, barrels};
  return true;
}

}  // namespace qorm
