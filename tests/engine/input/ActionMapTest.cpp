/*
 * Feeds simulated keyboard, mouse and gamepad input into action maps and checks the values and
 * callbacks that come out. PlayerControls supplies one shared description, from which most tests
 * build their own asset, enable it and attach a Recorder to the actions they watch. Injected input
 * reaches an action when the scene runs a frame, so the usual order is inject, Frame, then
 * compare. Taking the recorded log also empties it, which ties a comparison to the callbacks since
 * the last one. One test at the end exercises the callback list by itself, without a scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/InputSystem.h"

using namespace qorm;

namespace {

// A camera-style map: what a game's player controls look like written on this API.
InputActionAssetDesc PlayerControls() {
  InputActionAssetDesc asset;
  asset.name = "Controls";
  // The scheme names are what the last argument of a binding refers to. Mouse bindings below use
  // "Keyboard" too, since that scheme covers both devices.
  asset.controlSchemes = {{"Keyboard", "Keyboard", {"<Keyboard>", "<Mouse>"}}, {"GamePad", "GamePad", {"<Gamepad>"}}};
  InputActionMapDesc m;
  m.name = "Player";
  // Two composites feed one action. The keyboard one is normalised, so W and D together still have
  // length 1, while the stick one is analog and keeps how far the stick is pushed.
  m.Add("Move", InputActionType::Button, InputValueType::Vector2)
      .Bind(InputBindingDesc::Vector2("Move", "<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d",
                                      CompositeMode::DigitalNormalized, "Keyboard"))
      .Bind(InputBindingDesc::Vector2("Move", "<Gamepad>/leftStick/up", "<Gamepad>/leftStick/down",
                                      "<Gamepad>/leftStick/left", "<Gamepad>/leftStick/right", CompositeMode::Analog));
  m.Add("Elevate", InputActionType::Button, InputValueType::Axis)
      .Bind(InputBindingDesc::Axis1D("Elevate", "<Keyboard>/e", "<Keyboard>/q", "Keyboard"));
  // The composite's name, "1D Axis", differs from the action's; tests look the action up as
  // "SpeedUp". The shift and ctrl paths name no side, and the tests drive them with the left shift
  // and the right ctrl.
  m.Add("SpeedUp", InputActionType::PassThrough, InputValueType::Axis)
      .Bind(InputBindingDesc::Axis1D("1D Axis", "<Keyboard>/shift", "<Keyboard>/ctrl", "Keyboard"));
  m.Add("RotationX", InputActionType::Value, InputValueType::Axis).Bind(InputBindingDesc::Path("<Mouse>/delta/x", "Keyboard"));
  // The press interaction belongs to the mouse binding alone, so one action reports differently
  // per device: the mouse gives started, performed and canceled, the gamepad button only performed
  // with 1 and then 0.
  m.Add("Shoot", InputActionType::PassThrough, InputValueType::Button)
      .Bind(InputBindingDesc::Path("<Mouse>/leftButton", "Keyboard").With(InputInteraction::Press()))
      .Bind(InputBindingDesc::Path("<Gamepad>/buttonWest"));
  m.Add("Jump", InputActionType::Button, InputValueType::Button)
      .With(InputInteraction::Press())
      .Bind(InputBindingDesc::Path("<Keyboard>/space", "Keyboard"));
  m.Add("Slot1", InputActionType::Button, InputValueType::Button).Bind(InputBindingDesc::Path("<Keyboard>/1"));
  m.Add("ScrollWheel", InputActionType::Value, InputValueType::Vector2).Bind(InputBindingDesc::Path("<Mouse>/scroll"));
  // At the fixture's 60 frames a second, 0.5 s is 30 frames. The tests hold for 10 frames to stay
  // below it and 40 to pass it, so a new hold time needs new frame counts there.
  m.Add("Charge", InputActionType::Button, InputValueType::Button)
      .With(InputInteraction::Hold(0.5f))
      .Bind(InputBindingDesc::Path("<Keyboard>/c"));
  // 0.2 s is 12 frames; the tap test uses 5 frames for a quick press and 30 for one that is too
  // long.
  m.Add("Poke", InputActionType::Button, InputValueType::Button)
      .With(InputInteraction::Tap(0.2f))
      .Bind(InputBindingDesc::Path("<Keyboard>/p"));
  // The map is copied into the asset here, so an action added to m after this line would not be
  // part of it.
  asset.maps.push_back(m);
  return asset;
}

// Records every callback of one action as "s:1", "p:0.5", "c:0".
struct Recorder {
  std::vector<std::string> log;
  // The handlers keep a pointer to this recorder, so it must stay alive at the same address for as
  // long as the action can fire. The formatter is captured by value because the local one is gone
  // when Attach returns.
  void Attach(InputAction& a) {
    auto fmt = [](char k, const InputActionContext& c) {
      char buf[48];
      // Magnitude has no sign or direction, so an axis at -1 is logged as 1. The %g format drops
      // trailing zeros, which is why the expected strings read "1" and not "1.000000".
      std::snprintf(buf, sizeof buf, "%c:%g", k, c.magnitude);
      return std::string(buf);
    };
    a.started += [this, fmt](const InputActionContext& c) { log.push_back(fmt('s', c)); };
    a.performed += [this, fmt](const InputActionContext& c) { log.push_back(fmt('p', c)); };
    a.canceled += [this, fmt](const InputActionContext& c) { log.push_back(fmt('c', c)); };
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

class ActionMapTest : public ::testing::Test {
 protected:
  Scene scene;
  // Members are initialised in declaration order, so scene must stay above this one for Install to
  // receive a constructed scene.
  InputSystem* input = InputSystem::Install(scene);
  void Frame() { scene.Frame(1.0 / 60); }
};

using V = std::vector<std::string>;

TEST_F(ActionMapTest, WasdGivesNormalisedDiagonals) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  InputAction& move = controls["Player"]["Move"];
  // W and D add up to (1, 1), whose length is the square root of 2; dividing by it leaves about
  // 0.7071 on both axes.
  const float d = std::sqrt(0.5f);
  struct Case {
    std::vector<Key> keys;
    glm::vec2 expected;
  };
  // Opposite keys cancel before normalising: W, S and D sum to (1, 0), which already has length 1
  // and stays as it is.
  const Case cases[] = {
      {{Key::W}, {0, 1}},           {{Key::W, Key::D}, {d, d}},     {{Key::S, Key::A}, {-d, -d}},
      {{Key::A, Key::D}, {0, 0}},   {{Key::W, Key::S, Key::D}, {1, 0}}, {{}, {0, 0}},
  };
  for (const Case& c : cases) {
    for (Key k : c.keys) Input::InjectKey(k, true);
    Frame();
    const glm::vec2 v = move.ReadValue<glm::vec2>();
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(glm::length(v), glm::length(c.expected), 1e-5f);
    // Keys are released and a frame is run before the next case, or they would still count in its
    // sum.
    for (Key k : c.keys) Input::InjectKey(k, false);
    Frame();
    EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(0));
  }
}

TEST_F(ActionMapTest, GamepadStickDrivesTheSameMoveAction) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  InputAction& move = controls["Player"]["Move"];
  Recorder rec;
  rec.Attach(move);
  // Inside the dead zone: nothing.
  Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.1f);
  Frame();
  EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(0));
  EXPECT_TRUE(rec.Take().empty());
  // Full up-right: analog value, not normalised to the keyboard's digital diagonal.
  Input::InjectGamepadAxis(GamepadAxis::LeftX, 1.f);
  Input::InjectGamepadAxis(GamepadAxis::LeftY, 1.f);
  Frame();
  const glm::vec2 v = move.ReadValue<glm::vec2>();
  EXPECT_NEAR(v.x, v.y, 1e-5f);
  // A stick limited to the unit circle would read about 0.707 per axis at full up-right. The
  // bounds accept that without fixing the exact rounding, yet still reject a length above 1.
  EXPECT_GT(v.x, 0.6f);
  EXPECT_LE(glm::length(v), 1.0001f);
  // Both axes change within one frame, but the action starts and performs once: a Button action
  // that is already pressed does not perform again when its value changes.
  EXPECT_EQ(rec.Take(), (V{"s:1", "p:1"}));
  // The keyboard takes over while stronger; releasing the stick cancels.
  Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.f);
  Input::InjectGamepadAxis(GamepadAxis::LeftY, -0.5f);
  Frame();
  EXPECT_LT(move.ReadValue<glm::vec2>().y, 0.f);
  Input::InjectGamepadAxis(GamepadAxis::LeftY, 0.f);
  Frame();
  EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(0));
  // Only the last entry is checked, so the test does not pin down which callbacks fire while the
  // stick passes from up-right to down.
  EXPECT_EQ(rec.Take().back(), "c:0");
}

TEST_F(ActionMapTest, InstancesOfOneDescriptionDoNotShareState) {
  const InputActionAssetDesc desc = PlayerControls();
  InputActionAsset a(desc), b(desc);
  a.Enable();
  b.Enable();
  Recorder ra, rb;
  ra.Attach(a["Player"]["Jump"]);
  rb.Attach(b["Player"]["Jump"]);
  Input::InjectKey(Key::Space, true);
  Frame();
  EXPECT_EQ(ra.Take(), (V{"s:1", "p:1"}));
  EXPECT_EQ(rb.Take(), (V{"s:1", "p:1"}));
  // Disabling one leaves the other live, with its own phase and value.
  b.Disable();
  // No frame runs between Disable and this check: disabling a pressed action cancels it on the
  // spot, with value 0.
  EXPECT_EQ(rb.Take(), (V{"c:0"}));
  EXPECT_TRUE(a["Player"]["Jump"].IsPressed());
  EXPECT_FALSE(b["Player"]["Jump"].IsPressed());
  Input::InjectKey(Key::Space, false);
  Frame();
  EXPECT_EQ(ra.Take(), (V{"c:0"}));
  // The cancel was already delivered by Disable, so the real key release must not produce a second
  // one.
  EXPECT_TRUE(rb.Take().empty());
  // A copy (as a copied component holds it) is a fresh, disabled instance without handlers.
  InputActionAsset c = a;
  // The copy needs its own Enable although a is enabled at the time of copying.
  c.Enable();
  Input::InjectKey(Key::Space, true);
  Frame();
  // A single started and performed pair shows that the copy did not bring a's handlers along;
  // otherwise ra would have logged the press twice.
  EXPECT_EQ(ra.Take(), (V{"s:1", "p:1"}));
  EXPECT_TRUE(c["Player"]["Jump"].IsPressed());
}

TEST_F(ActionMapTest, DisabledMapFiresNothing) {
  InputActionAsset controls(PlayerControls());
  Recorder rec;
  for (const auto& action : controls["Player"].actions()) rec.Attach(*action);
  // Touches a control of each action in the map, so whichever one leaks a callback is caught.
  // Scroll is sent with both the press and the release, as it has no held state.
  auto everything = [&](bool down) {
    for (Key k : {Key::W, Key::Space, Key::E, Key::LeftShift, Key::Digit1, Key::C, Key::P}) Input::InjectKey(k, down);
    Input::InjectMouseButton(kMouseLeft, down);
    Input::InjectGamepadButton(GamepadButton::West, down);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, down ? 1.f : 0.f);
    Input::InjectMouseMove({down ? 50.f : 0.f, 10}, {5, 5});
    Input::InjectMouseScroll({0, 1});
  };
  for (int round = 0; round < 2; ++round) {  // never enabled, then enabled and disabled again
    everything(true);
    Frame();
    // 40 frames are about 0.67 s, which would complete the 0.5 s hold of Charge if its timer ran
    // while disabled.
    for (int i = 0; i < 40; ++i) Frame();  // past the hold time
    everything(false);
    Frame();
    Frame();
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_EQ(controls["Player"]["Move"].ReadValue<glm::vec2>(), glm::vec2(0));
    // Controls are at rest here, so the second round tests a map that has been live once. A
    // callback fired by this pair in the first round would show up in the second round's log.
    controls.Enable();
    controls.Disable();
  }
}

TEST_F(ActionMapTest, PressBindingPerformsOncePerPress) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  int performed = 0;
  controls["Player"]["Jump"].performed += [&](const InputActionContext& c) {
    EXPECT_TRUE(c.ReadValueAsButton());
    ++performed;
  };
  for (int press = 1; press <= 3; ++press) {
    Input::InjectKey(Key::Space, true);
    for (int i = 0; i < 10; ++i) Frame();  // held: no repeats
    EXPECT_EQ(performed, press);
    Input::InjectKey(Key::Space, false);
    Frame();
    EXPECT_EQ(performed, press);
  }
  // A press and release inside one frame still counts once.
  Input::InjectKey(Key::Space, true);
  // Both changes are queued before the frame, so by its end the key is up again. The count still
  // goes from 3 to 4, which a comparison of key state between frames would miss.
  Input::InjectKey(Key::Space, false);
  Frame();
  EXPECT_EQ(performed, 4);
}

TEST_F(ActionMapTest, PassThroughReportsPressAndReleaseValues) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  InputAction& shoot = controls["Player"]["Shoot"];
  Recorder rec;
  rec.Attach(shoot);
  // Gamepad button, no interaction: performed on press (1) and on release (0).
  Input::InjectGamepadButton(GamepadButton::West, true);
  Frame();
  EXPECT_TRUE(shoot.IsPressed());
  Input::InjectGamepadButton(GamepadButton::West, false);
  Frame();
  EXPECT_FALSE(shoot.IsPressed());
  // Without an interaction a pass-through action has no started or canceled; the release arrives
  // as performed with value 0.
  EXPECT_EQ(rec.Take(), (V{"p:1", "p:0"}));
  // Mouse button with a press interaction: started+performed on press, cancelled on release.
  Input::InjectMouseButton(kMouseLeft, true);
  Frame();
  Input::InjectMouseButton(kMouseLeft, false);
  Frame();
  EXPECT_EQ(rec.Take(), (V{"s:1", "p:1", "c:0"}));
  // SpeedUp (pass-through 1D axis): shift +1, ctrl -1, each change performed.
  Recorder speed;
  rec.Attach(controls["Player"]["SpeedUp"]);
  Input::InjectKey(Key::LeftShift, true);
  Frame();
  EXPECT_FLOAT_EQ(controls["Player"]["SpeedUp"].ReadValue<float>(), 1.f);
  Input::InjectKey(Key::LeftShift, false);
  Input::InjectKey(Key::RightCtrl, true);
  Frame();
  EXPECT_FLOAT_EQ(controls["Player"]["SpeedUp"].ReadValue<float>(), -1.f);
  // Shift down gives the first entry. Releasing shift and pressing ctrl in the same frame are
  // handled one after the other, giving 0 and then -1, whose magnitude is logged as 1.
  EXPECT_EQ(rec.Take(), (V{"p:1", "p:0", "p:1"}));
}

TEST_F(ActionMapTest, WasPressedThisFrameHoldsForExactlyOneFrame) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  InputAction& slot = controls["Player"]["Slot1"];
  std::vector<int> keyDown, pressed, keyHeld, keyUp;
  Input::InjectKey(Key::Digit1, true);
  for (int f = 0; f < 4; ++f) {
    // The release goes in before the third frame runs, so that frame, index 2, is the one that
    // reports key up and no longer reports the key as held.
    if (f == 2) Input::InjectKey(Key::Digit1, false);
    Frame();
    keyDown.push_back(Input::GetKeyDown(Key::Digit1));
    pressed.push_back(slot.WasPressedThisFrame());
    keyHeld.push_back(Input::GetKey(Key::Digit1));
    keyUp.push_back(Input::GetKeyUp(Key::Digit1));
  }
  EXPECT_EQ(keyDown, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(pressed, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(keyHeld, (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(keyUp, (std::vector<int>{0, 0, 1, 0}));
}

TEST_F(ActionMapTest, ValueActionsFollowEveryChangeAndCancelAtRest) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  InputAction& rot = controls["Player"]["RotationX"];
  Recorder rec;
  rec.Attach(rot);
  Input::InjectMouseMove({10, 0});
  // Positions are absolute: from the origin to 10 and on to 13 makes a delta of 13 for the frame,
  // not 23.
  Input::InjectMouseMove({13, 0});
  Frame();
  EXPECT_FLOAT_EQ(rot.ReadValue<float>(), 13.f);  // the frame's accumulated delta
  Frame();  // no movement: the delta returns to zero
  EXPECT_FLOAT_EQ(rot.ReadValue<float>(), 0.f);
  // The action follows each mouse event inside the frame, hence 10 and then 13, instead of one
  // report per frame. The cancel comes from the next frame, when the delta falls back to 0.
  EXPECT_EQ(rec.Take(), (V{"s:10", "p:10", "p:13", "c:0"}));
  // Scroll: a Vector2 value action; +y away from the user.
  InputAction& scroll = controls["Player"]["ScrollWheel"];
  glm::vec2 got(0);
  scroll.performed += [&](const InputActionContext& c) { got = c.ReadValue<glm::vec2>(); };
  Input::InjectMouseScroll({0, 1});
  Frame();
  EXPECT_EQ(got, glm::vec2(0, 1));
}

TEST_F(ActionMapTest, ElevateAxisComposite) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  InputAction& e = controls["Player"]["Elevate"];
  // E counts +1 and Q counts -1, so holding both gives 0, the same as holding neither.
  const std::pair<std::vector<Key>, float> cases[] = {{{Key::E}, 1.f}, {{Key::Q}, -1.f}, {{Key::E, Key::Q}, 0.f}};
  for (const auto& [keys, want] : cases) {
    for (Key k : keys) Input::InjectKey(k, true);
    Frame();
    EXPECT_FLOAT_EQ(e.ReadValue<float>(), want);
    for (Key k : keys) Input::InjectKey(k, false);
    Frame();
  }
}

TEST_F(ActionMapTest, HoldAndTapInteractions) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  Recorder hold, tap;
  hold.Attach(controls["Player"]["Charge"]);
  tap.Attach(controls["Player"]["Poke"]);
  // Hold: released early cancels; held past 0.5 s performs.
  Input::InjectKey(Key::C, true);
  for (int i = 0; i < 10; ++i) Frame();
  Input::InjectKey(Key::C, false);
  Frame();
  EXPECT_EQ(hold.Take(), (V{"s:1", "c:0"}));
  Input::InjectKey(Key::C, true);
  for (int i = 0; i < 40; ++i) Frame();
  // Performed arrives while the key is still down, as soon as the hold time has passed, not on
  // release.
  EXPECT_EQ(hold.Take(), (V{"s:1", "p:1"}));
  Input::InjectKey(Key::C, false);
  Frame();
  EXPECT_EQ(hold.Take(), (V{"c:0"}));
  // Tap: a quick press performs; a long one cancels once too long.
  Input::InjectKey(Key::P, true);
  for (int i = 0; i < 5; ++i) Frame();
  Input::InjectKey(Key::P, false);
  Frame();
  // A tap can only be judged on release, when the key already reads 0, so performed carries 0. No
  // canceled follows it.
  EXPECT_EQ(tap.Take(), (V{"s:1", "p:0"}));
  Input::InjectKey(Key::P, true);
  for (int i = 0; i < 30; ++i) Frame();
  Input::InjectKey(Key::P, false);
  Frame();
  // The cancel fires when the tap time runs out with the key still down, hence the value 1; the
  // later release adds nothing.
  EXPECT_EQ(tap.Take(), (V{"s:1", "c:1"}));
}

TEST_F(ActionMapTest, InitialStateCheckSeesHeldControls) {
  InputActionMapDesc desc;
  desc.name = "M";
  desc.Add("Held", InputActionType::Value, InputValueType::Button).Bind(InputBindingDesc::Path("<Keyboard>/k"));
  desc.Add("Edge", InputActionType::Button, InputValueType::Button).Bind(InputBindingDesc::Path("<Keyboard>/k"));
  // K goes down and a frame passes before the map exists, so the map can learn of it only by
  // looking at the current state, not from a press event.
  Input::InjectKey(Key::K, true);
  Frame();
  InputActionMap map(desc);
  Recorder held, edge;
  held.Attach(map["Held"]);
  edge.Attach(map["Edge"]);
  map.Enable();
  Frame();
  EXPECT_EQ(held.Take(), (V{"s:1", "p:1"}));
  EXPECT_TRUE(edge.Take().empty());  // a button waits for the next press
}

TEST_F(ActionMapTest, HandlersMayDisableMapsMidFrame) {
  InputActionAsset a(PlayerControls()), b(PlayerControls());
  a.Enable();
  b.Enable();
  int bCalls = 0;
  // The check relies on a being served before b, here the order in which they were enabled. With b
  // first, its handler would already have run and bCalls would be 1.
  a["Player"]["Jump"].performed += [&](const InputActionContext&) { b.Disable(); };
  b["Player"]["Jump"].performed += [&](const InputActionContext&) { ++bCalls; };
  Input::InjectKey(Key::Space, true);
  Frame();
  EXPECT_EQ(bCalls, 0);
}

TEST_F(ActionMapTest, UnknownPathsAreLoggedAndSkipped) {
  // The sink has to exist before the map is built and enabled, so that the message about the bad
  // path is captured whichever of the two steps logs it.
  MemoryLogSink sink;
  InputActionMapDesc desc;
  desc.name = "M";
  desc.Add("A", InputActionType::Button, InputValueType::Button)
      .Bind(InputBindingDesc::Path("<Keyboard>/nosuchkey"))
      .Bind(InputBindingDesc::Path("<Keyboard>/x"));
  InputActionMap map(desc);
  map.Enable();
  EXPECT_EQ(sink.Count("nosuchkey"), 1);
  Input::InjectKey(Key::X, true);
  Frame();
  // The unknown path disables only its own binding; the valid one on the same action still works.
  EXPECT_TRUE(map["A"].IsPressed());
}

}  // namespace

namespace {

TEST(InputActionEventTest, HandlersMayAddAndRemoveHandlersWhileRunning) {
  InputActionEvent ev;
  std::vector<int> calls;
  int self = 0;
  // The id returned by += is stored in self after the handler is registered. The handler captures
  // self by reference, so it sees the real id when it runs.
  self = ev += [&](const InputActionContext&) {
    calls.push_back(1);
    ev.Remove(self);  // once only
    // The handler still uses its captures after removing itself, so the event must keep a running
    // handler alive until it returns.
    ev += [&](const InputActionContext&) { calls.push_back(3); };
  };
  ev += [&](const InputActionContext&) { calls.push_back(2); };
  InputActionContext ctx;
  ev.Invoke(ctx);
  // The handler added during this Invoke is not called by it; its 3 first shows up in the next
  // call, after the 2 of the older handler.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  ev.Invoke(ctx);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2, 3}));
  ev.Clear();
  EXPECT_TRUE(ev.empty());
}

}  // namespace

namespace {
// Scripted keys and clicks posted as SDL events reach action maps as a device's would.
TEST_F(ActionMapTest, PostedKeysAndClicksDriveActionMaps) {
  InputActionAsset controls(PlayerControls());
  controls.Enable();
  Recorder jump, shoot;
  jump.Attach(controls["Player"]["Jump"]);
  shoot.Attach(controls["Player"]["Shoot"]);
  // The posted key and click wait until the next frame picks them up, so one Frame delivers both.
  InputSystem::PostKey(InputSystem::KeyFromName("Space"), true);
  InputSystem::PostMouseButton(kMouseLeft, true);
  Frame();
  EXPECT_EQ(jump.Take(), (V{"s:1", "p:1"}));
  EXPECT_EQ(shoot.Take(), (V{"s:1", "p:1"}));
  InputSystem::PostKey(InputSystem::KeyFromName("Space"), false);
  InputSystem::PostMouseButton(kMouseLeft, false);
  Frame();
  EXPECT_EQ(jump.Take(), (V{"c:0"}));
  EXPECT_FALSE(shoot.Take().empty());
}
}  // namespace
