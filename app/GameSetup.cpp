#include "app/GameSetup.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#if QORM_HAS_RENDER
#include "engine/render/DemoScene.h"
#endif

namespace qorm {

struct GameSetup::Impl {
  Scene& scene;
  AppOptions options;
};

GameSetup::GameSetup(Scene& scene, const AppOptions& options) : impl_(new Impl{scene, options}) {}
GameSetup::~GameSetup() = default;

bool GameSetup::Build() {
#if QORM_HAS_RENDER
  BuildDemoScene(impl_->scene);
#endif
  return true;
}

bool GameSetup::finished() const { return false; }
bool GameSetup::failed() const { return false; }

bool GameSetup::WriteReport(const std::string& path) {
  nlohmann::json j;
  j["frames"] = Time::frameCount();
  j["game_time"] = Time::time();
  j["physics_steps"] = Time::fixedStepCount();
  j["time_scale"] = Time::timeScale();
  j["fixed_delta_time"] = Time::fixedDeltaTime();
  std::ofstream out(path);
  if (!out) {
    Log::Error("Cannot write the report ", path);
    return false;
  }
  out << j.dump(2) << "\n";
  return static_cast<bool>(out);
}

}  // namespace qorm
