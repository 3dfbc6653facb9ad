// Input: a busy frame for five consumers of a player-sized action map.
#include <memory>
#include <vector>

#include "bench/Bench.h"
#include "engine/core/Scene.h"
#include "engine/input/InputSystem.h"

namespace {

using namespace qorm;

// Describes 17 actions that mix composites, plain paths, interactions and all three action types,
// so that the benchmark covers different binding kinds.
InputActionMapDesc PlayerSized() {
  InputActionMapDesc m;
  m.name = "Player";
  // Two bindings for one action: four keys, and the four directions of a stick read as analog
  // values.
  m.Add("Move", InputActionType::Button, InputValueType::Vector2)
      .Bind(InputBindingDesc::Vector2("Move", "<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d"))
      .Bind(InputBindingDesc::Vector2("Move", "<Gamepad>/leftStick/up", "<Gamepad>/leftStick/down",
                                      "<Gamepad>/leftStick/left", "<Gamepad>/leftStick/right", CompositeMode::Analog));
  m.Add("Elevate", InputActionType::Button, InputValueType::Axis)
      .Bind(InputBindingDesc::Axis1D("Elevate", "<Keyboard>/e", "<Keyboard>/q"));
  m.Add("SpeedUp", InputActionType::PassThrough, InputValueType::Axis)
      .Bind(InputBindingDesc::Axis1D("1D Axis", "<Keyboard>/shift", "<Keyboard>/ctrl"));
  m.Add("RotationX", InputActionType::Value, InputValueType::Axis).Bind(InputBindingDesc::Path("<Mouse>/delta/x"));
  m.Add("RotationY", InputActionType::Value, InputValueType::Axis).Bind(InputBindingDesc::Path("<Mouse>/delta/y"));
  m.Add("Shoot", InputActionType::PassThrough, InputValueType::Button)
      .Bind(InputBindingDesc::Path("<Mouse>/leftButton").With(InputInteraction::Press()))
      .Bind(InputBindingDesc::Path("<Gamepad>/buttonWest"));
  m.Add("Jump", InputActionType::Button, InputValueType::Button)
      .With(InputInteraction::Press())
      .Bind(InputBindingDesc::Path("<Keyboard>/space"));
  // Nine single-key actions, each with its own name made from the key.
  for (const char* k : {"1", "2", "3", "4", "t", "tab", "b", "f", "escape"})
    m.Add(std::string("Key_") + k, InputActionType::Button, InputValueType::Button)
        .Bind(InputBindingDesc::Path(std::string("<Keyboard>/") + k));
  m.Add("ScrollWheel", InputActionType::Value, InputValueType::Vector2).Bind(InputBindingDesc::Path("<Mouse>/scroll"));
  return m;
}

QORM_BENCH_CASE("input_busy_frame", [] {
  constexpr int kFrames = 200;
  std::unique_ptr<Scene> scene;
  std::vector<std::unique_ptr<InputActionMap>> maps;
  int calls = 0;
  auto setup = [&] {
    // The maps go before the scene in which the input system was installed, here and at the end of
    // the case.
    maps.clear();
    scene.reset();
    scene = std::make_unique<Scene>();
    InputSystem::Install(*scene);
    const InputActionMapDesc desc = PlayerSized();
    for (int i = 0; i < 5; ++i) {
      maps.push_back(std::make_unique<InputActionMap>(desc));
      // The handler captures calls by reference; calls is declared outside setup, so it stays
      // valid for as long as the maps exist.
      for (const auto& a : maps.back()->actions()) a->performed += [&](const InputActionContext&) { ++calls; };
      maps.back()->Enable();
    }
    // An untimed first frame, so the samples start with a running scene.
    scene->Frame(1.0 / 60);
  };
  auto work = [&] {
    for (int f = 0; f < kFrames; ++f) {
      // Sixteen moves, two keys and one button make the 19 events per frame reported below.
      for (int m = 0; m < 16; ++m) Input::InjectMouseMove({f + m, f}, {1, -1});
      // Each input is down for half of its own period of 20, 30 or 8 frames, so their combinations
      // vary and repeat after 120 frames. The state is injected every frame, changed or not.
      Input::InjectKey(Key::W, f % 20 < 10);
      Input::InjectKey(Key::D, f % 30 < 15);
      Input::InjectMouseButton(kMouseLeft, f % 8 < 4);
      scene->Frame(1.0 / 60);
    }
  };
  bench::Result r;
  for (int i = 0; i < 15; ++i) {
    setup();
    // Dividing by the frame count makes a sample the mean cost of one frame.
    r.samplesMs.push_back(bench::TimeMs(work) / kFrames);
  }
  r.extra["consumers"] = 5;
  r.extra["events_per_frame"] = 19;
  // The total over all 15 runs, since setup does not reset it; 0 would show that no action was
  // performed.
  r.extra["callbacks"] = calls;
  maps.clear();
  scene.reset();
  return r;
});

}  // namespace
