// The UI's pointer as the platform delivers it: SDL events in window points, a locked pointer.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UI.h"

namespace qorm {
namespace {

// A 2000x1000 pixel screen over a window of `points` (HiDPI when they differ), one button whose
// centre is at pixel (1500, 250) from the top-left.
struct PlatformFixture {
  Scene scene;
  UISystem& ui;
  Button* button = nullptr;
  int clicks = 0;
  explicit PlatformFixture(glm::ivec2 points) : ui((InputSystem::Install(scene), UISystem::Install(scene, nullptr))) {
    ui.SetScreenSize(2000, 1000);
    Input::SetScreenSize(2000, 1000, points.x, points.y);
    Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {2000, 1000}, 0);
    button = UI::CreateButton(canvas->gameObject(), "B", "Go");
    button->rectTransform()->Place({0, 0}, {200, 100}, {1400, 700});
    button->onClick.AddListener([this] { ++clicks; });
  }
  ~PlatformFixture() {
    Input::SetPointerLocked(false);
    Input::SetScreenSize(0, 0);
    Input::ResetState();
  }
  void Frame() { scene.Frame(1.0 / 60); }
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // One frame with the press, the next with its release (the same event with the up type).
  void PressAndRelease(SDL_Event down, uint32_t upType) {
    Push(down);
    Frame();
    down.type = upType;
    Push(down);
    Frame();
  }
  // A mouse click as SDL reports it: window points.
  void MouseClick(glm::ivec2 point) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = point.x;
    m.motion.y = point.y;
    Push(m);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = point.x;
    b.button.y = point.y;
    PressAndRelease(b, SDL_MOUSEBUTTONUP);
  }
  // A tap as SDL reports it: 0..1 across the window.
  void FingerTap(glm::vec2 normalised) {
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 7;
    f.tfinger.fingerId = 1;
    f.tfinger.x = normalised.x;
    f.tfinger.y = normalised.y;
    PressAndRelease(f, SDL_FINGERUP);
  }
};

TEST(PlatformPointer, MouseAndFingersLandOnTheUisPixelsWhateverTheWindowsPointSize) {
  struct Case {
    glm::ivec2 points;
  } cases[] = {{{2000, 1000}}, {{1000, 500}}, {{800, 400}}};
  for (const Case& c : cases) {
    PlatformFixture f(c.points);
    const glm::vec2 perPoint = glm::vec2(2000, 1000) / glm::vec2(c.points);
    f.MouseClick(glm::ivec2(glm::vec2(1500, 250) / perPoint));
    EXPECT_EQ(f.clicks, 1) << c.points.x;
    EXPECT_NEAR(Input::mousePosition().x, 1500, perPoint.x) << c.points.x;
    EXPECT_NEAR(Input::mousePosition().y, 250, perPoint.y) << c.points.x;
    f.FingerTap({0.75f, 0.25f});
    EXPECT_EQ(f.clicks, 2) << c.points.x;
    // A click beside the button, in points that would hit it if taken as pixels.
    f.MouseClick(glm::ivec2(glm::vec2(1500, 250) / perPoint / 2.0f));
    EXPECT_EQ(f.clicks, 2) << c.points.x;
  }
}

TEST(PlatformPointer, ALockedPointerClicksNothingWhereverItFroze) {
  PlatformFixture f({2000, 1000});
  f.MouseClick({1500, 250});
  ASSERT_EQ(f.clicks, 1);
  Input::SetPointerLocked(true);
  f.MouseClick({1500, 250});
  EXPECT_EQ(f.clicks, 0 + 1);
  EXPECT_FALSE(f.button->isHovered());
  EXPECT_FALSE(f.ui.IsMouseOverUI());
  EXPECT_TRUE(f.ui.IsPointerOverUI(Input::mousePosition()));  // the widget is still there
  // Locking mid-press cancels the press: the release after the lock clicks nothing.
  Input::SetPointerLocked(false);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_LEFT;
  PlatformFixture::Push(b);
  f.Frame();
  EXPECT_TRUE(f.button->isPressed());
  Input::SetPointerLocked(true);
  b.type = SDL_MOUSEBUTTONUP;
  PlatformFixture::Push(b);
  f.Frame();
  EXPECT_EQ(f.clicks, 1);
  EXPECT_FALSE(f.button->isPressed());
  // Fingers are never locked.
  f.FingerTap({0.75f, 0.25f});
  EXPECT_EQ(f.clicks, 2);
}

TEST(PlatformPointer, PostedKeysAndClicksTakeTheDevicesRoad) {
  PlatformFixture f({1000, 500});
  for (const char* name : {"Space", "Escape", "F", "1", "Left Shift"}) {
    const Key k = InputSystem::KeyFromName(name);
    ASSERT_NE(k, Key::None) << name;
    EXPECT_EQ(InputSystem::KeyName(k), name);
    InputSystem::PostKey(k, true);
    f.Frame();
    EXPECT_TRUE(Input::GetKeyDown(k)) << name;
    InputSystem::PostKey(k, false);
    f.Frame();
    EXPECT_TRUE(Input::GetKeyUp(k)) << name;
  }
  EXPECT_EQ(InputSystem::KeyFromName("NoSuchKey"), Key::None);
  InputSystem::PostMouseMove({1500, 250});
  InputSystem::PostMouseButton(kMouseLeft, true);
  f.Frame();
  InputSystem::PostMouseButton(kMouseLeft, false);
  f.Frame();
  EXPECT_EQ(f.clicks, 1);
}

}  // namespace
}  // namespace qorm
