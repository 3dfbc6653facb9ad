/*
 * Checks the device state beneath the action maps and the on-screen controls fed by touches. The
 * fixture tests inject input or push SDL events, run a scene frame, and read the state through
 * Input's static functions. Down, up, scroll and delta values last for one frame, while held state
 * and positions persist, so the number of Frame calls between an injection and a check matters.
 * The joystick and look surface tests need no scene: they pass hand-made touch lists to Update,
 * one call standing for one frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControls.h"

using namespace qorm;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  Scene scene;
  InputSystem* input = InputSystem::Install(scene);
  void Frame() { scene.Frame(1.0 / 60); }
};

TEST_F(DeviceTest, InstallIsIdempotentAndLivesWithTheScene) {
  EXPECT_EQ(InputSystem::Install(scene), input);
  EXPECT_EQ(InputSystem::Instance(), input);
  {
    // The second scene and its input system are gone at the end of this block. The key check that
    // follows shows that the first system still receives input after that.
    Scene other;
    InputSystem* second = InputSystem::Install(other);
    EXPECT_NE(second, nullptr);
    other.Frame(1.0 / 60);
  }
  Input::InjectKey(Key::A, true);
  Frame();
  EXPECT_TRUE(Input::GetKey(Key::A));
}

TEST_F(DeviceTest, SdlEventsReachListenersAndDevices) {
  std::vector<uint32_t> seen;
  // The listener writes into a local vector, so it has to be removed by its id before that vector
  // goes out of scope.
  const int id = InputSystem::AddEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  // SDL_PushEvent returns 1 when the event is queued, 0 when it is filtered out and a negative
  // value on error, so only 1 lets the test go on.
  ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The precise and the whole-step wheel fields carry the same 2, so the expected scroll holds
  // whichever of them is read.
  wheel.wheel.preciseY = 2;
  wheel.wheel.y = 2;
  SDL_PushEvent(&wheel);
  Frame();
  EXPECT_TRUE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 2));
  // Listeners see events in the order they were pushed. The exact comparison also fails if another
  // event reaches the listener in this frame.
  EXPECT_EQ(seen, (std::vector<uint32_t>{SDL_KEYDOWN, SDL_MOUSEWHEEL}));
  EXPECT_FALSE(InputSystem::quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  Frame();
  EXPECT_TRUE(InputSystem::quitRequested());
  EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0));  // per-frame value
  InputSystem::RemoveEventListener(id);
  SDL_PushEvent(&key);
  Frame();
  // Key, wheel and quit make three; the key pushed after the removal is not counted.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(DeviceTest, MouseButtonsPositionAndDelta) {
  // The pointer starts at the origin, so the two moves add up to (100, 50) plus (10, -10), which
  // equals the final position.
  Input::InjectMouseMove({100, 50});
  Input::InjectMouseMove({110, 40});
  Input::InjectMouseButton(kMouseRight, true);
  Frame();
  EXPECT_EQ(Input::mousePosition(), glm::vec2(110, 40));
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(110, 40));  // from the origin, in window pixels
  EXPECT_TRUE(Input::GetMouseButtonDown(kMouseRight));
  EXPECT_TRUE(Input::GetMouseButton(kMouseRight));
  EXPECT_FALSE(Input::GetMouseButton(kMouseLeft));
  Input::InjectMouseButton(kMouseRight, false);
  Frame();
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(kMouseRight));
  EXPECT_FALSE(Input::GetMouseButton(kMouseRight));
  Input::SetPointerLocked(true);
  EXPECT_TRUE(Input::pointerLocked());
  Input::SetCursorVisible(false);
  EXPECT_FALSE(Input::cursorVisible());
}

TEST_F(DeviceTest, GamepadDeadZoneAndButtons) {
  struct Case {
    float raw, expected;
  };
  // The expected values fit a linear ramp from 0.125 to 0.925: (0.525 - 0.125) / 0.8 = 0.5. Input
  // at or below 0.125 gives 0, the sign is kept, and the result stops at 1.
  const Case cases[] = {{0.1f, 0.f}, {-0.125f, 0.f}, {0.525f, 0.5f}, {1.f, 1.f}, {-1.f, -1.f}};
  for (const Case& c : cases) {
    Input::InjectGamepadAxis(GamepadAxis::LeftY, c.raw);
    Frame();
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftY), c.expected, 1e-5f) << c.raw;
  }
  Input::InjectGamepadAxis(GamepadAxis::RightTrigger, 0.7f);
  Input::InjectGamepadButton(GamepadButton::South, true);
  Frame();
  EXPECT_TRUE(Input::gamepadConnected());
  // Triggers skip the stick's dead zone: the ramp would have turned 0.7 into about 0.72.
  EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 0.7f);
  EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::South));
  Frame();
  EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::South));
  EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
}

TEST_F(DeviceTest, TouchPhasesAcrossFrames) {
  auto phases = [] {
    std::vector<std::pair<int, TouchPhase>> out;
    for (const Touch& t : Input::touches()) out.emplace_back(t.fingerId, t.phase);
    return out;
  };
  using P = std::vector<std::pair<int, TouchPhase>>;
  Input::InjectTouch(0, TouchPhase::Began, {100, 100});
  Frame();
  EXPECT_EQ(phases(), (P{{0, TouchPhase::Began}}));
  // Nothing is injected for this frame, yet a finger that is still down stays listed, now as
  // Stationary.
  Frame();
  EXPECT_EQ(phases(), (P{{0, TouchPhase::Stationary}}));
  Input::InjectTouch(0, TouchPhase::Moved, {104, 97});
  Input::InjectTouch(1, TouchPhase::Began, {300, 300});
  Frame();
  EXPECT_EQ(phases(), (P{{0, TouchPhase::Moved}, {1, TouchPhase::Began}}));
  // The delta is the new position minus the previous one: 104 - 100 and 97 - 100.
  EXPECT_EQ(Input::touches()[0].deltaPosition, glm::vec2(4, -3));
  EXPECT_EQ(Input::touches()[0].position, glm::vec2(104, 97));
  Input::InjectTouch(0, TouchPhase::Ended, {104, 97});
  Input::InjectTouch(1, TouchPhase::Canceled, {300, 300});
  Frame();
  // Ended and canceled touches remain in the list for the frame that reports them and are gone in
  // the next, so a reader has exactly one frame to react.
  EXPECT_EQ(phases(), (P{{0, TouchPhase::Ended}, {1, TouchPhase::Canceled}}));
  Frame();
  EXPECT_TRUE(phases().empty());
  // Down and up within one frame: Began now, Ended next frame, so neither is lost.
  Input::InjectTouch(2, TouchPhase::Began, {5, 5});
  Input::InjectTouch(2, TouchPhase::Ended, {5, 5});
  Frame();
  EXPECT_EQ(phases(), (P{{2, TouchPhase::Began}}));
  Frame();
  EXPECT_EQ(phases(), (P{{2, TouchPhase::Ended}}));
  Frame();
  EXPECT_TRUE(phases().empty());
}

TEST_F(DeviceTest, MouseSimulatesTouchOnlyWhenAsked) {
  Input::InjectMouseMove({20, 30});
  Input::InjectMouseButton(kMouseLeft, true);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  Input::InjectMouseButton(kMouseLeft, false);
  Frame();
  // Switched on while the button is up, so the next press is what begins the simulated touch.
  Input::SetSimulateTouchWithMouse(true);
  Input::InjectMouseButton(kMouseLeft, true);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Began);
  // The mouse has not moved since before the switch, so the touch begins at the last known pointer
  // position.
  EXPECT_EQ(Input::touches()[0].position, glm::vec2(20, 30));
  Input::InjectMouseMove({25, 30});
  Frame();
  EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(Input::touches()[0].deltaPosition, glm::vec2(5, 0));
  Input::InjectMouseButton(kMouseLeft, false);
  Frame();
  EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Ended);
}

TEST(VirtualJoystickTest, StickDirectionDeadZoneAndClamp) {
  VirtualJoystick j;
  j.area = {{0, 400}, {200, 200}};  // centre (100, 500)
  // Distance from the centre at which the stick is fully deflected. A touch at x 127.5 is 27.5
  // pixels out, or 0.55 of it, while one at 103 gives 0.06 and falls below the dead zone.
  j.handleRadius = 50;
  j.deadZone = 0.1f;
  struct Case {
    glm::vec2 touch;
    glm::vec2 expected;
  };
  const Case cases[] = {
      {{100, 500}, {0, 0}},       // centre
      {{103, 500}, {0, 0}},       // inside the dead zone
      {{100, 450}, {0, 1}},       // full up (screen y grows down)
      {{200, 500}, {1, 0}},       // beyond the radius: clamped
      {{127.5f, 500}, {0.5f, 0}}, // (0.55 - 0.1) / 0.9
  };
  for (const Case& c : cases) {
    // The touch has to begin inside the area to grab the stick, so each case starts at the centre
    // and then moves to the point under test.
    j.Update({Touch{0, {100, 500}, {0, 0}, TouchPhase::Began}});
    j.Update({Touch{0, c.touch, {0, 0}, TouchPhase::Moved}});
    EXPECT_NEAR(j.direction().x, c.expected.x, 1e-4f) << c.touch.x << "," << c.touch.y;
    EXPECT_NEAR(j.direction().y, c.expected.y, 1e-4f) << c.touch.x << "," << c.touch.y;
    // A touch missing from the list counts as released: the stick returns to rest even though no
    // Ended phase was seen.
    j.Update({});
    EXPECT_EQ(j.direction(), glm::vec2(0));
    EXPECT_FALSE(j.held());
  }
  // A touch that began outside never grabs it, even when it slides in.
  j.Update({Touch{0, {500, 500}, {0, 0}, TouchPhase::Began}});
  j.Update({Touch{0, {100, 450}, {0, 0}, TouchPhase::Moved}});
  EXPECT_EQ(j.direction(), glm::vec2(0));
  // A grabbed touch keeps steering outside the area.
  j.Update({Touch{1, {100, 500}, {0, 0}, TouchPhase::Began}});
  // 400 pixels below the centre and outside the area, which ends at y 600; the direction is still
  // followed and clamped to length 1.
  j.Update({Touch{1, {100, 900}, {0, 0}, TouchPhase::Moved}});
  EXPECT_NEAR(j.direction().y, -1.f, 1e-4f);
}

TEST(VirtualJoystickTest, ButtonModePicksTheQuadrantButton) {
  VirtualJoystick j;
  j.area = {{0, 0}, {100, 100}};
  j.handleRadius = 50;
  j.SetButtonMode(true);
  EXPECT_TRUE(j.buttonMode());
  // The centre is (50, 50), so this touch is offset by (40, 5). The larger horizontal part selects
  // the right button, and the result is a full 1 instead of an analog value.
  j.Update({Touch{0, {90, 55}, {0, 0}, TouchPhase::Began}});
  EXPECT_EQ(j.direction(), glm::vec2(1, 0));
  // The offset is now (-5, -45). Screen y grows downwards, so the larger part points up, and the
  // same finger changes button without lifting.
  j.Update({Touch{0, {45, 5}, {0, 0}, TouchPhase::Moved}});
  EXPECT_EQ(j.direction(), glm::vec2(0, 1));
  j.Update({});
  // Direction buttons can also be set without a touch. Two of them together are normalised to
  // about 0.707 per axis, like a keyboard diagonal.
  j.SetDirectionButton(VirtualJoystick::Dir::Left, true);
  j.SetDirectionButton(VirtualJoystick::Dir::Down, true);
  EXPECT_NEAR(j.direction().x, -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(j.direction().y, -std::sqrt(0.5f), 1e-5f);
}

TEST(TouchLookSurfaceTest, DragDeltasOfATouchThatBeganInside) {
  TouchLookSurface s;
  s.area = {{0, 0}, {400, 400}};
  s.Update({Touch{3, {10, 10}, {0, 0}, TouchPhase::Began}});
  EXPECT_TRUE(s.dragging());
  // The touch's own delta has y pointing down; the surface flips it, so -5 becomes 5.
  s.Update({Touch{3, {20, 5}, {10, -5}, TouchPhase::Moved}});
  EXPECT_EQ(s.delta(), glm::vec2(10, 5));  // +y up
  s.Update({Touch{3, {800, 5}, {780, 0}, TouchPhase::Moved}});  // still followed outside
  EXPECT_EQ(s.delta(), glm::vec2(780, 0));
  s.Update({Touch{3, {800, 5}, {0, 0}, TouchPhase::Stationary}});
  EXPECT_EQ(s.delta(), glm::vec2(0));
  s.Update({Touch{3, {800, 5}, {0, 0}, TouchPhase::Ended}});
  s.Update({});
  EXPECT_FALSE(s.dragging());
  // Touches owned by another control and touches that began outside are ignored.
  const int joystickFinger[] = {4};
  // Finger 4 begins inside the area but is listed as owned by the joystick; finger 5 is free but
  // begins outside the 400 pixel square. Neither may start a drag.
  s.Update({Touch{4, {10, 10}, {0, 0}, TouchPhase::Began}, Touch{5, {900, 900}, {0, 0}, TouchPhase::Began}},
           joystickFinger);
  EXPECT_FALSE(s.dragging());
}

}  // namespace
