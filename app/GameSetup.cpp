/*
 * Fills a Scene with the game according to the options and reports on it afterwards. Build checks
 * the content folder and the scenario script first, then installs the SDK, builds the world,
 * switches the language and finally adds a ScenarioRunner if a scenario was given. That runner is
 * the state shared by the later calls: finished and failed read its flags, and WriteReport adds
 * its results. Without QORM_HAS_GAME, Build does nothing and the report holds just the time
 * counters.
 */
#include "app/GameSetup.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#if QORM_HAS_GAME
#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Random.h"
#include "game/flow/GameWorld.h"
#include "game/flow/Scenario.h"
#include "game/flow/StateReport.h"
#include "game/localisation/LanguageManager.h"
#include "game/weapons/WeaponsScenario.h"
#include "engine/prefs/Prefs.h"
#include "engine/sdk/DevNimbaraSDK.h"
#include "engine/sdk/NimbaraSDK.h"
#endif

namespace qorm {

// Keeps a reference to the scene, which must outlive it, but its own copy of the options.
struct GameSetup::Impl {
  Impl(Scene& s, const AppOptions& o) : scene(s), options(o) {}
  Scene& scene;
  AppOptions options;
#if QORM_HAS_GAME
  GameWorld world;
  // Null unless Build got as far as adding a scenario.
  ScenarioRunner* runner = nullptr;
#endif
};

GameSetup::GameSetup(Scene& scene, const AppOptions& options) : impl_(std::make_unique<Impl>(scene, options)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
GameSetup::~GameSetup() = default;

bool GameSetup::Build() {
#if QORM_HAS_GAME
  GameWorldOptions wo;
  wo.platform = impl_->options.platform;
  // The game starts at the main menu; a scenario may name a map to play at once.
  wo.menus = true;
  wo.startMap.clear();
  if (!impl_->options.content.empty()) {
    // With an error_code, is_directory reports trouble as false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(impl_->options.content, ec)) {
      error_ = impl_->options.content + ": top level: no such content folder";
      return false;
    }
    wo.contentDir = impl_->options.content;
  }
  ScenarioScript script;
  const bool scripted = !impl_->options.scenario.empty();
  if (scripted) {
    nlohmann::json j;
    // The two calls run in order, and whichever fails has its message in error_.
    if (!LoadJsonFile(impl_->options.scenario, j, error_) ||
        !ParseScenario(j, impl_->options.scenario, script, error_))
      return false;
    std::string endless;
    if (!CheckScenarioEnds(script, impl_->options.scenario, endless)) {
      // With a frame or time limit the run still ends; without one it would hang.
      if (impl_->options.frames < 0 && impl_->options.seconds < 0) {
        error_ = endless + " (or pass --frames or --seconds)";
        return false;
      }
      Log::Warning(endless, "; the run ends at the --frames or --seconds limit");
    }
    // A script with a map skips the menus and the preview; one without starts at the main menu.
    if (!script.map.empty()) {
      wo.menus = false;
      wo.startMap = script.map;
      wo.startInPreview = false;
    }
    // Replaces the state seeded from --seed, before the world is built, so a scenario run follows
    // the script's seed.
    Random::InitState(script.seed);
  }
  // The publisher SDK first: the store integration initialises it as the managers wake up.
  const std::string sdkKind =
      impl_->options.sdk.empty() ? Prefs::GetString("SdkMode", "substitute") : impl_->options.sdk;
  // The cast gives null when another kind of SDK was installed, and the development setting is
  // then skipped.
  if (auto* dev = dynamic_cast<DevNimbaraSDK*>(NimbaraSDK::Install(impl_->scene, sdkKind)))
    dev->useSdkExit = Prefs::GetInt("SdkDevExit", 0) != 0;
  if (!impl_->world.Build(impl_->scene, wo, error_)) return false;
  if (scripted && !CheckScenarioWeapons(script, impl_->options.scenario, error_)) return false;
  // An empty code matches none of the three, so the starting language stays.
  if (LanguageManager* lm = LanguageManager::Instance) {
    const std::string& code = impl_->options.language;
    if (code == "RU") lm->ChangeLanguageToRU();
    if (code == "ENG") lm->ChangeLanguageToENG();
    if (code == "CN") lm->ChangeLanguageToCN();
  }
  if (scripted) {
    GameObject* go = impl_->scene.CreateObject("Scenario");
    impl_->runner = go->AddComponent<ScenarioRunner>();
    // The script is moved from here, so the checks that read it have to come earlier.
    impl_->runner->script = std::move(script);
    // Points into Impl: this GameSetup must stay alive while frames run the scenario.
    impl_->runner->world = &impl_->world;
  }
  return true;
#else
  return true;
#endif
}

#if QORM_HAS_GAME
// False without a scenario, so such a run ends by the frame loop's other conditions.
bool GameSetup::finished() const { return impl_->runner && impl_->runner->finished; }
bool GameSetup::failed() const { return impl_->runner && impl_->runner->failed; }
#else
bool GameSetup::finished() const { return false; }
bool GameSetup::failed() const { return false; }
#endif

bool GameSetup::WriteReport(const std::string& path) {
#if QORM_HAS_GAME
  nlohmann::json j = StateReport(impl_->world);
  if (ScenarioRunner* r = impl_->runner) {
    j["snapshots"] = r->snapshots;
    j["steps_run"] = r->stepsRun;
    if (r->failed) j["error"] = r->error;
    // update overwrites keys that are already in the report.
    if (WeaponsScenario::Available()) j.update(WeaponsScenario::CountersReport());
  }
#else
  nlohmann::json j;
  j["frames"] = Time::frameCount();
  j["game_time"] = Time::time();
  j["physics_steps"] = Time::fixedStepCount();
#endif
  std::ofstream out(path);
  if (!out) {
    Log::Error("Cannot write the report ", path);
    return false;
  }
  out << j.dump(2) << "\n";
  return static_cast<bool>(out);
}

}  // namespace qorm
