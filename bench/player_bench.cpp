// One frame of the player controller: keyboard and mouse input, easing and the body applied.
#include "bench/Bench.h"

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "game/flow/GameWorld.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerSetup.h"
#include "game/player/PreviewStarter.h"

namespace {

struct PlayerWorld {
  std::unique_ptr<qorm::PrefsStore> store = qorm::PrefsStore::OpenInMemory();
  std::unique_ptr<qorm::Scene> scene = std::make_unique<qorm::Scene>();
  qorm::GameWorld world;
  qorm::PlayerRig rig;
  PlayerWorld() {
    qorm::Prefs::SetCurrent(store.get());
    qorm::Input::ResetState();
    qorm::InputSystem::Install(*scene);
    qorm::PhysicsWorld::Install(*scene);
    qorm::GameWorldOptions o;
    o.weapons = false;
    o.player = false;  // set up below
    o.hud = false;
    o.effects = false;
    o.startMap.clear();
    std::string error;
    world.Build(*scene, o, error);
    rig = qorm::SetUpPlayer(*scene, world, {});
    scene->Frame(1.0 / 60);
    qorm::PreviewStarter::StartPlay();
    qorm::PlayerController::instance->preventMouseRotation = false;
    qorm::Input::InjectKey(qorm::Key::W, true);
    qorm::Input::InjectKey(qorm::Key::LeftShift, true);
    for (int i = 0; i < 30; ++i) scene->Frame(1.0 / 60);
    qorm::Input::InjectMouseMove({400, 300}, {3, -1});
    scene->Frame(1.0 / 60);  // the mouse delta stays in the map's value for the timed steps
  }
  ~PlayerWorld() {
    scene.reset();
    qorm::Prefs::SetCurrent(nullptr);
    qorm::Input::ResetState();
  }
};

}  // namespace

QORM_BENCH_CASE("player_frame", [] {
  static std::unique_ptr<PlayerWorld> w;
  constexpr int kFrames = 2000;
  auto setup = [] {
    w.reset();
    w = std::make_unique<PlayerWorld>();
  };
  // The controller's frame alone: the input map's values, the step, the easing and the body.
  auto work = [] {
    qorm::PlayerController* pc = qorm::PlayerController::instance;
    for (int i = 0; i < kFrames; ++i) {
      pc->MoveBody();
      pc->LateUpdate();
    }
  };
  auto result = qorm::bench::Repeat(5, setup, work);
  for (double& ms : result.samplesMs) ms /= kFrames;  // per frame
  result.extra["frames_per_run"] = kFrames;
  result.notes["unit"] = "ms per controller frame";
  w.reset();
  return result;
});
