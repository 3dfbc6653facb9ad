// The phone play screen in landscape and portrait: every control on screen inside safe margins,
// none over another, thumb-sized, and the panels of the touch controls open and work.
#include "HudFixture.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/player/TouchJoystick.h"

namespace qorm::testing {
namespace {

// Checks the touch controls of an "android" build of the HUD. The parameterised test builds the
// screen at a given pixel size, collects the rectangles of the controls that OnScreen accepts, and
// measures them against the edges, one another and a minimum size. The second test drives one
// landscape screen with simulated touches, from the map preview through the time speed panel to
// the stick/buttons switch, so its later clicks rely on the state left by earlier ones.
struct Layout {
  glm::ivec2 size;
};

class TouchLayout : public HudTest, public ::testing::WithParamInterface<glm::ivec2> {};

// Seen by the player: active, and not under a hidden container.
bool OnScreen(GameObject* g) {
  if (!g || !g->activeInHierarchy()) return false;
  // The walk starts at the object's own transform, so a control that itself carries a hidden
  // AnimatedContainer counts as off screen too.
  for (Transform* t = &g->transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<AnimatedContainer>(); c && c->isHidden()) return false;
  return true;
}

TEST_P(TouchLayout, ControlsSitInsideSafeMarginsAndOverlapNothing) {
  const glm::ivec2 size = GetParam();
  Build("android", size);
  GameManager::Instance->SwitchTimer();  // the stopwatch panel shows too
  Frames(30);
  const char* controls[] = {"Progress",   "Counts",       "Time",         "Move Stick",     "SetButsControl()",
                            "Jump Button", "Fire Stick",  "PauseMenu()",  "Time Speed Button", "Timer Button",
                            "RestartLevel()", "Restart Locked", "Weapon", "Timer", "Stopwatch"};
  const char* buttons[] = {"Move Stick", "Jump Button", "Fire Stick", "PauseMenu()", "Time Speed Button",
                           "Timer Button", "RestartLevel()", "SelectGun(curGunID - 1)", "SelectGun(curGunID + 1)"};
  struct Seen {
    std::string name;
    UIRect r;
  };
  std::vector<Seen> seen;
  for (const char* n : controls) {
    GameObject* g = Find(n);
    // A missing or hidden control is skipped, not failed. Fifteen names are tried and at least
    // eleven must be showing, which keeps the checks below from passing on a nearly empty list.
    if (!OnScreen(g)) continue;
    seen.push_back({n, g->GetComponent<RectTransform>()->screenRect()});
  }
  ASSERT_GE(seen.size(), 11u);
  const float shortSide = static_cast<float>(std::min(size.x, size.y));
  // Based on the short side, so both orientations get the same margin: 1080 * 0.015 = 16.2 pixels.
  const float margin = shortSide * 0.015f;
  for (const Seen& a : seen) {
    SCOPED_TRACE(a.name);
    EXPECT_GE(a.r.xMin, margin);
    EXPECT_GE(a.r.yMin, margin);
    EXPECT_LE(a.r.xMax, size.x - margin);
    EXPECT_LE(a.r.yMax, size.y - margin);
  }
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) {
      // Overlap needs a positive width and a positive height, so controls that merely share an
      // edge pass.
      const UIRect o = seen[i].r.Intersect(seen[j].r);
      EXPECT_FALSE(o.width() > 0 && o.height() > 0) << seen[i].name << " overlaps " << seen[j].name;
    }
  for (const char* n : buttons) {
    GameObject* g = Find(n);
    ASSERT_TRUE(OnScreen(g)) << n;
    const UIRect r = g->GetComponent<RectTransform>()->screenRect();
    // The smaller side is measured, so a long thin button fails. With a short side of 1080 the
    // limit is 97.2 pixels.
    EXPECT_GE(std::min(r.width(), r.height()), shortSide * 0.09f) << n << " is not thumb-sized";
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, TouchLayout, ::testing::Values(glm::ivec2(2400, 1080), glm::ivec2(1080, 2400)));

TEST_F(HudTest, TheMoveStickWaitsForPlayAndTheTimeSpeedPanelWorksByTouch) {
  Build("android", {2400, 1080}, true);
  Input::SetSimulateTouchWithMouse(true);
  EXPECT_FALSE(OnScreen(Find("Move Stick"))) << "hidden during the preview";
  Click(At(Find("Play Prompt")));
  Frames(5);
  EXPECT_FALSE(PlayerController::instance->InMapPreview());
  EXPECT_TRUE(OnScreen(Find("Move Stick")));

  MobileControls* mc = MobileControls::instance;
  ASSERT_TRUE(mc->_timeSpeedContainer->isHidden());
  Click(At(Find("ShowTimeSpeed()")));
  Frames(30);
  EXPECT_TRUE(mc->_timeSpeedContainer->isVisible());
  // Both states are accepted because the button's hiding animation may still be running after
  // these frames.
  EXPECT_TRUE(mc->_timeSpeedBtn->isHidden() || mc->_timeSpeedBtn->isHiding()) << "steps aside while open";

  GameManager* gm = GameManager::Instance;
  Click(At(Find("SwitchFreezeTime()")));
  EXPECT_TRUE(gm->timeFreeze);
  Click(At(Find("SwitchFreezeTime()")));
  EXPECT_FALSE(gm->timeFreeze);
  // Compared relative to the starting level, so the test does not depend on which level the game
  // begins with.
  const int level = gm->curSpeedState;
  Click(At(Find("ChangeSpeedLevel(true)")));
  EXPECT_EQ(gm->curSpeedState, level + 1);
  Click(At(Find("SetGravity()")->GetComponentInChildren<Slider>()->gameObject(), {0.0f, 0.5f}));
  EXPECT_NEAR(Physics::gravity().y, 0.0f, 0.5f);

  // Closing the panel brings the buttons back.
  Click(At(Find("Time Speed Panel")->GetComponentInChildren<Button>()->gameObject()));
  Frames(30);
  EXPECT_TRUE(mc->_timeSpeedContainer->isHidden());
  EXPECT_TRUE(mc->_timeSpeedBtn->isVisible());

  // The stick / buttons switch is stored.
  Click(At(Find("SetButsControl()")));
  // Only the key's presence is checked, so the test holds whichever mode was active before the
  // click.
  EXPECT_TRUE(Prefs::HasKey("ButsControl"));
}

}  // namespace
}  // namespace qorm::testing
