#include "app/GameSetup.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#if QORM_HAS_GAME
#include "game/flow/GameWorld.h"
#include "game/flow/StateReport.h"
#elif QORM_HAS_RENDER
#include "engine/render/DemoScene.h"
#endif

namespace qorm {

struct GameSetup::Impl {
  Scene& scene;
  AppOptions options;
#if QORM_HAS_GAME
  GameWorld world;
#endif
};

GameSetup::GameSetup(Scene& scene, const AppOptions& options) : impl_(new Impl{scene, options}) {}
GameSetup::~GameSetup() = default;

bool GameSetup::Build() {
#if QORM_HAS_GAME
  GameWorldOptions wo;
  return impl_->world.Build(impl_->scene, wo, error_);
#elif QORM_HAS_RENDER
  BuildDemoScene(impl_->scene);
  return true;
#else
  return true;
#endif
}

bool GameSetup::finished() const { return false; }
bool GameSetup::failed() const { return false; }

bool GameSetup::WriteReport(const std::string& path) {
#if QORM_HAS_GAME
  nlohmann::json j = StateReport(impl_->world);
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
