// Every binding of the input map reaches its action; no scheme is ever selected.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/player/PlayerInputActions.h"

namespace qorm {
namespace {

// Runs the input map on a bare scene: tests inject raw input, step one frame, then read the action
// or its count in performed. Input's state is static and outlives a test, so it is reset at both
// ends.
class InputMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::ResetState();
    actions.Enable();
    // Runs before the handlers are attached, so anything performed on enabling is not counted.
    Frame();
    for (const auto& a : actions.asset()["Player"].actions()) {
      const std::string name = a->name();
      // The name is captured by value because the handler outlives this loop pass.
      a->performed += [this, name](const InputActionContext&) { ++performed[name]; };
    }
  }
  void TearDown() override { Input::ResetState(); }
  void Frame() { scene.Frame(1.0 / 60); }

  Scene scene;
  // Members are initialised in declaration order, so the scene has to stand above this line.
  InputSystem* input = InputSystem::Install(scene);
  PlayerInputActions actions;
  std::map<std::string, int> performed;
};

TEST_F(InputMapTest, TheMapHasItsNineteenActionsAndTwoSchemes) {
  const InputActionAssetDesc& d = PlayerInputActions::Description();
  EXPECT_EQ(d.name, "PlayerInputActions");
  ASSERT_EQ(d.maps.size(), 1u);
  EXPECT_EQ(d.maps[0].name, "Player");
  // Compared position by position and letter by letter, so both the order and the spelling
  // "Inentory" are part of what is checked.
  const char* names[] = {"Move",  "Elevate", "SpeedUp", "RotationX", "RotationY",   "Shoot",       "AlternativeShoot",
                         "Crouch", "Jump",   "Slot1",   "Slot2",     "Slot3",       "Slot4",       "SwitchTimer",
                         "ScrollWheel", "Tab", "Inentory", "TimeFreeze", "BackBtn"};
  ASSERT_EQ(d.maps[0].actions.size(), 19u);
  for (size_t i = 0; i < 19; ++i) EXPECT_EQ(d.maps[0].actions[i].name, names[i]);
  using T = InputActionType;
  // Each pair holds the action type and whether the initial state is checked on enabling. Only the
  // eight actions named here are compared; the rest are skipped by the lookup below.
  std::map<std::string, std::pair<T, bool>> kinds = {
      {"Move", {T::Button, false}},      {"SpeedUp", {T::PassThrough, false}}, {"RotationX", {T::Value, true}},
      {"RotationY", {T::Value, true}},   {"Shoot", {T::PassThrough, false}},  {"ScrollWheel", {T::Value, true}},
      {"Crouch", {T::Button, false}},    {"BackBtn", {T::Button, false}}};
  for (const InputActionDesc& a : d.maps[0].actions)
    if (auto it = kinds.find(a.name); it != kinds.end()) {
      EXPECT_EQ(a.type, it->second.first) << a.name;
      EXPECT_EQ(a.initialStateCheck, it->second.second) << a.name;
    }
  ASSERT_EQ(d.controlSchemes.size(), 2u);
  EXPECT_EQ(d.controlSchemes[0].name, "Keyboard");
  EXPECT_EQ(d.controlSchemes[0].requiredDevices, (std::vector<std::string>{"<Keyboard>", "<Mouse>"}));
  EXPECT_EQ(d.controlSchemes[1].name, "GamePad");
  for (const InputActionDesc& a : d.maps[0].actions)
    for (const InputBindingDesc& b : a.bindings) EXPECT_NE(b.groups, "GamePad") << "no binding in the GamePad group";
}

TEST_F(InputMapTest, EveryBindingReachesItsAction) {
  struct Case {
    const char* action;
    std::function<void(bool)> control;
    glm::vec2 value;  // expected value while held (x for scalars, 1 for buttons)
  };
  // These helpers turn a control into a function of "held". They capture by value, since the
  // returned function is called after the helper has ended.
  auto key = [](Key k) { return [k](bool d) { Input::InjectKey(k, d); }; };
  auto mouse = [](int b) { return [b](bool d) { Input::InjectMouseButton(b, d); }; };
  auto pad = [](GamepadButton b) { return [b](bool d) { Input::InjectGamepadButton(b, d); }; };
  // Letting go puts the axis back to 0, as there is no separate release event to inject.
  auto axis = [](GamepadAxis a, float v) { return [a, v](bool d) { Input::InjectGamepadAxis(a, d ? v : 0); }; };
  // Opposite keys share one action and differ in sign: E reads +1 on Elevate and Q reads -1.
  const Case cases[] = {
      {"Move", key(Key::W), {0, 1}},
      {"Move", key(Key::S), {0, -1}},
      {"Move", key(Key::A), {-1, 0}},
      {"Move", key(Key::D), {1, 0}},
      {"Move", axis(GamepadAxis::LeftY, 1), {0, 1}},
      {"Move", axis(GamepadAxis::LeftX, -1), {-1, 0}},
      {"Elevate", key(Key::E), {1, 0}},
      {"Elevate", key(Key::Q), {-1, 0}},
      {"SpeedUp", key(Key::LeftShift), {1, 0}},
      {"SpeedUp", key(Key::RightShift), {1, 0}},
      {"SpeedUp", key(Key::LeftCtrl), {-1, 0}},
      {"SpeedUp", key(Key::RightCtrl), {-1, 0}},
      {"Shoot", mouse(kMouseLeft), {1, 0}},
      {"Shoot", pad(GamepadButton::West), {1, 0}},
      {"AlternativeShoot", mouse(kMouseRight), {1, 0}},
      {"Jump", key(Key::Space), {1, 0}},
      {"Slot1", key(Key::Digit1), {1, 0}},
      {"Slot2", key(Key::Digit2), {1, 0}},
      {"Slot3", key(Key::Digit3), {1, 0}},
      {"Slot4", key(Key::Digit4), {1, 0}},
      {"SwitchTimer", key(Key::T), {1, 0}},
      {"Tab", key(Key::Tab), {1, 0}},
      {"Inentory", key(Key::B), {1, 0}},
      {"TimeFreeze", key(Key::F), {1, 0}},
      {"BackBtn", key(Key::Escape), {1, 0}},
  };
  InputActionMap& map = actions.asset()["Player"];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // Several cases share an action, Move alone has six, so a count left from an earlier one would
    // hide a dead binding.
    performed.clear();
    c.control(true);
    Frame();
    InputAction& a = map[c.action];
    EXPECT_GE(performed[c.action], 1);
    // Read while the control is still held; after the release below the value would be gone.
    EXPECT_NEAR(glm::distance(a.ReadValue<glm::vec2>(), c.value), 0, 1e-4f);
    c.control(false);
    Frame();
  }
}

TEST_F(InputMapTest, PointerActionsReadTheMouse) {
  InputActionMap& map = actions.asset()["Player"];
  // The second vector is the movement. Window y grows downwards, so -3 here must read as +3 on
  // RotationY.
  Input::InjectMouseMove({200, 200}, {7, -3});  // window pixels: 3 up
  Frame();
  EXPECT_FLOAT_EQ(map["RotationX"].ReadValue<float>(), 7);
  EXPECT_FLOAT_EQ(map["RotationY"].ReadValue<float>(), 3) << "+y is up";
  Input::InjectMouseScroll({0, 1});
  Frame();
  EXPECT_EQ(performed["ScrollWheel"], 1);
  EXPECT_GT(map["ScrollWheel"].ReadValue<glm::vec2>().y, 0);
}

TEST_F(InputMapTest, CrouchBindsCtrlButHasNoAccessor) {
  InputAction* crouch = actions.asset().FindAction("Player/Crouch");
  ASSERT_TRUE(crouch);
  // Left Ctrl is bound to both Crouch and SpeedUp, and one press has to reach both.
  Input::InjectKey(Key::LeftCtrl, true);
  Frame();
  EXPECT_EQ(performed["Crouch"], 1);
  EXPECT_FLOAT_EQ(actions.Player().SpeedUp.ReadValue<float>(), -1) << "Ctrl still slows";
  // The accessor record has no member for Crouch: 18 actions and the map.
  static_assert(sizeof(PlayerInputActions::PlayerActions) == 19 * sizeof(void*));
}

TEST_F(InputMapTest, KeyboardMouseAndGamepadAreLiveTogether) {
  Input::InjectKey(Key::W, true);
  Input::InjectGamepadAxis(GamepadAxis::LeftX, 1);
  Input::InjectGamepadButton(GamepadButton::West, true);
  Input::InjectMouseButton(kMouseRight, true);
  Frame();
  const glm::vec2 move = actions.Player().Move.ReadValue<glm::vec2>();
  // W and the stick both drive Move. Either alone has length 1, so the check holds without fixing
  // which one wins or how they combine.
  EXPECT_GT(glm::length(move), 0.9f);
  EXPECT_GE(performed["Shoot"], 1);
  EXPECT_GE(performed["AlternativeShoot"], 1);
}

TEST_F(InputMapTest, InstancesShareNothing) {
  PlayerInputActions other;
  int otherJumps = 0;
  // The handler is attached but the instance is never enabled, so the Space press reaches only the
  // fixture's own actions.
  other.Player().Jump.performed += [&](const InputActionContext&) { ++otherJumps; };
  Input::InjectKey(Key::Space, true);
  Frame();
  EXPECT_EQ(performed["Jump"], 1);
  EXPECT_EQ(otherJumps, 0) << "a disabled instance hears nothing";
  // Copied from an enabled instance, so a copy that took over its state would report true.
  PlayerInputActions copy(actions);
  EXPECT_FALSE(copy.enabled()) << "a copy is a fresh instance";
}

}  // namespace
}  // namespace qorm
