// The desktop play screen in the assembled game: time and gravity controls, freeze, the pitch
// limit, the controls panel, the view after the preview and the player-control calls.
#include "HudFixture.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/flow/Hud.h"
#include "game/player/PlayerController.h"
#include "game/player/PreviewStarter.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TimerClock.h"

namespace qorm::testing {
namespace {

// Joins the label texts in the order found, each followed by a bar, so a search for "Space|jump"
// proves that the key stands right before its action.
std::string RowsText(GameObject* rows) {
  std::string all;
  std::vector<BasicLabel*> labels;
  rows->GetComponentsInChildren<BasicLabel>(labels);
  for (BasicLabel* l : labels) all += l->text() + "|";
  return all;
}

TEST_F(HudTest, TheSlidersDriveGravityAndTimeSpeedAndFreezeShowsItsEffect) {
  Build();
  GameManager* gm = GameManager::Instance;
  PressKey(Key::Escape);  // free the pointer: the panel is used with the mouse
  ASSERT_FALSE(PlayerController::instance->IsCursorLocked());

  GameObject* grav = Find("SetGravity()");
  ASSERT_TRUE(grav);
  Slider* gs = grav->GetComponentInChildren<Slider>();
  Click(At(gs->gameObject(), {0.25f, 0.5f}));
  EXPECT_NEAR(gs->value(), 5.0f, 0.8f);
  // The slider holds the strength as a positive number, while gravity pulls along negative y.
  EXPECT_NEAR(Physics::gravity().y, -gs->value(), 1e-4f);

  GameObject* speed = Find("UpdateTimeSpeedSlider()");
  ASSERT_TRUE(speed);
  // Just inside the right edge, so the click lands on the slider and still yields full speed.
  Click(At(speed->GetComponentInChildren<Slider>()->gameObject(), {0.995f, 0.5f}));
  EXPECT_FLOAT_EQ(gm->curTimeSpeed, 1.0f);
  // 240 frames are 4 seconds, enough for the 2.6. curTimeSpeed is the target and changes at once,
  // while Time::timeScale follows it.
  for (int i = 0; i < 240; ++i) Frames(1);  // the smooth change takes about 2.6 s of real time
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

  // The level steps move the slider with them.
  Click(At(Find("ChangeSpeedLevel(false)")));
  EXPECT_EQ(gm->curSpeedState, 1);
  EXPECT_NEAR(speed->GetComponentInChildren<Slider>()->value(), gm->curTimeSpeed, 1e-4f);

  ASSERT_FALSE(gm->freezeEffect->activeSelf());
  Click(At(Find("SwitchFreezeTime()")));
  EXPECT_TRUE(gm->timeFreeze);
  EXPECT_TRUE(gm->freezeEffect->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // The key undoes what the button did, so both work on the same freeze state.
  PressKey(Key::F);
  EXPECT_FALSE(gm->timeFreeze);
  EXPECT_FALSE(gm->freezeEffect->activeSelf());
}

TEST_F(HudTest, ThePitchStopsShortOfStraightUpOrDownUnderABigMouseMove) {
  Build();
  PlayerController* pc = PlayerController::instance;
  ASSERT_TRUE(pc->IsCursorLocked());
  for (float dy : {-4000.0f, 4000.0f}) {
    for (int i = 0; i < 30; ++i) {
      // The position stays put and only the delta is huge, as with a locked pointer. Thirty such
      // moves in a row push hard against the limit in either direction.
      Input::InjectMouseMove({640, 360}, {0, dy});
      Frames(1);
    }
    // One more second lets the interpolated view catch up with its target before both are checked.
    Frames(60);
    SCOPED_TRACE(dy);
    EXPECT_LE(std::abs(pc->m_TargetCameraState.pitch), PlayerController::kMaxPitch + 1e-3f);
    EXPECT_LE(std::abs(pc->m_InterpolatingCameraState.pitch), PlayerController::kMaxPitch + 1e-3f);
    // The picture stays upright: the view's up vector keeps pointing up.
    const glm::vec3 up = pc->getFireRotation() * glm::vec3(0, 1, 0);
    // With no roll, up.y is the cosine of the pitch: above 0.05 means less than about 87 degrees,
    // and a view tipped over the top would give a negative value.
    EXPECT_GT(up.y, 0.05f);
  }
}

TEST_F(HudTest, TheControlsPanelListsTheCurrentModesRealKeysAndHHidesIt) {
  Build();
  Hud* hud = Hud::instance;
  ASSERT_TRUE(hud && hud->controlsShown());
  PlayerController* pc = PlayerController::instance;
  ASSERT_TRUE(pc->usePhysicsBody);
  std::string walk = RowsText(hud->controlsRows.Get());
  EXPECT_NE(walk.find("walk"), std::string::npos) << walk;
  // The missing word matters as much as the present ones: the panel must drop the rows of the
  // other mode.
  EXPECT_EQ(walk.find("fly"), std::string::npos) << walk;
  EXPECT_NE(walk.find("Space|jump"), std::string::npos) << walk;
  EXPECT_NE(walk.find("W|A|S|D|walk"), std::string::npos) << walk;
  EXPECT_NE(walk.find("F|freeze time"), std::string::npos) << walk;
  EXPECT_NE(walk.find("T|stopwatch"), std::string::npos) << walk;

  pc->UseFreeCam(true);
  Frames(2);
  const std::string fly = RowsText(hud->controlsRows.Get());
  EXPECT_NE(fly.find("fly"), std::string::npos) << fly;
  EXPECT_EQ(fly.find("jump"), std::string::npos) << fly;

  PressKey(Key::H);
  EXPECT_FALSE(hud->controlsShown());
  // Hiding writes the key and showing removes it, so its mere presence is the stored state.
  EXPECT_TRUE(Prefs::HasKey(Hud::kHiddenKey)) << "remembered";
  PressKey(Key::Escape);
  Click(At(Find("ShowControls()")));
  EXPECT_TRUE(hud->controlsShown());
  EXPECT_FALSE(Prefs::HasKey(Hud::kHiddenKey));
}

TEST_F(HudTest, TheCrosshairShowsOnlyWhileAiming) {
  Build("desktop", {1280, 720}, true);
  Hud* hud = Hud::instance;
  EXPECT_FALSE(hud->crosshair->activeSelf()) << "preview";
  // Space ends the preview here; in play on foot the same key jumps.
  PressKey(Key::Space);
  Frames(2);
  EXPECT_TRUE(hud->crosshair->activeSelf());
  PressKey(Key::Escape);
  EXPECT_FALSE(hud->crosshair->activeSelf()) << "pointer free";
}

TEST_F(HudTest, LeavingThePreviewOnFootLooksAtTheStructure) {
  Build("desktop", {1280, 720}, true);
  Frames(120);  // the preview flies a while
  PreviewStarter::StartPlay();
  Frames(2);
  PlayerController* pc = PlayerController::instance;
  ASSERT_TRUE(pc->usePhysicsBody);
  glm::vec3 centre(0);
  int n = 0;
  // Entries can be null, so the average is taken over the blocks that still exist. n becomes the
  // divisor and is checked before use.
  for (auto& d : DebriManager::instance->destructableList)
    if (Destructable* b = d.Get()) {
      centre += b->transform().position();
      ++n;
    }
  ASSERT_GT(n, 0);
  centre /= static_cast<float>(n);
  const glm::vec3 eye = pc->getFirePoint();
  const glm::vec3 forward = pc->getFireRotation() * glm::vec3(0, 0, 1);
  // A dot product of unit vectors above 0.95 keeps the view within about 18 degrees of the line
  // from the eye to the mean block position.
  EXPECT_GT(glm::dot(forward, glm::normalize(centre - eye)), 0.95f);
  EXPECT_LT(pc->m_TargetCameraState.pitch, 45.0f) << "not at the floor";
}

TEST_F(HudTest, PlayerControlsSwitchOffAndOnAndTheStopwatchToggles) {
  Build();
  GameManager* gm = GameManager::Instance;
  PlayerController* pc = PlayerController::instance;
  PlayerShooting* shooting = PlayerShooting::instance;
  ASSERT_TRUE(pc && shooting);
  gm->DisablePlayerControls();
  EXPECT_FALSE(pc->enabled());
  EXPECT_FALSE(shooting->enabled());
  EXPECT_FALSE(pc->IsCursorLocked());
  gm->EnablePlayerControls();
  EXPECT_TRUE(pc->enabled());
  EXPECT_TRUE(shooting->enabled());

  auto clocks = scene->FindObjectsOfType<TimerClock>();
  // Exactly one clock must exist, since the checks below read the first one.
  ASSERT_EQ(clocks.size(), 1u);
  EXPECT_FALSE(clocks[0]->IsOn());
  gm->SwitchTimer();
  EXPECT_TRUE(clocks[0]->IsOn());
  gm->SwitchTimer();
  EXPECT_FALSE(clocks[0]->IsOn());
}

}  // namespace
}  // namespace qorm::testing
