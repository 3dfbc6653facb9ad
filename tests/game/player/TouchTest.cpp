// Touch controls with injected fingers, the touch panel manager and the single-key listeners.
#include "PlayerFixture.h"
#include "game/player/JoyController.h"
#include "game/player/KeyPress.h"
#include "game/player/MobileControls.h"
#include "game/player/PreviewStarter.h"
#include "game/player/TouchJoystick.h"

namespace qorm::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Starts each test on the android layout, already in play, with the camera at height 10 and no
// rotation. With yaw 0 a sideways push on the stick shows up in x alone, which the tests below
// rely on.
class TouchTest : public PlayerTest {
 protected:
  void SetUp() override {
    Build("android", true);
    PreviewStarter::StartPlay();
    Frames(1);
    SetPose({0, 10, 0});
  }
  // Gives the middle of a control in screen coordinates, the same space in which touches are
  // injected. The layout must have run at least one frame, which Build sees to.
  glm::vec2 CentreOf(GameObject* go) {
    const UIRect r = go->GetComponent<RectTransform>()->screenRect();
    return r.center();
  }
  void Touch(int id, TouchPhase phase, glm::vec2 p) { Input::InjectTouch(id, phase, p); }
};

// The fixture has already built the desktop world, so each case calls Build again and replaces it.
// The checks then read the new rig and controller through the fixture's members, never through
// pointers kept from the case before.
TEST_F(PlayerTest, TouchControlsShowOnPhonesOnly) {
  struct Case {
    const char* platform;
    bool touch;
  } cases[] = {{"desktop", false}, {"android", true}, {"ios", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    Build(c.platform, true);
    EXPECT_EQ(pc()->IsMobile(), c.touch);
    EXPECT_EQ(pc()->preventMouseRotation, c.touch);
    EXPECT_EQ(rig.touchHolder->activeSelf(), c.touch);
    EXPECT_EQ(pc()->GetComponent<JoyController>()->enabled(), c.touch);
    EXPECT_EQ(Input::simulateTouchWithMouse(), c.touch) << "the mouse stands in for a finger on desktop";
    ASSERT_TRUE(MobileControls::instance) << "the panel manager exists on every platform";
  }
}

TEST_F(TouchTest, TheMovementStickMovesTheCamera) {
  const glm::vec2 c = CentreOf(rig.moveStick->gameObject());
  Touch(1, TouchPhase::Began, c);
  Frames(1);
  EXPECT_TRUE(rig.moveStick->held());
  // The finger goes 200 pixels to the right, far enough for the direction to reach its full length
  // of 1.
  Touch(1, TouchPhase::Moved, c + glm::vec2(200, 0));
  Frames(1);
  const glm::vec2 d = rig.moveStick->direction();
  EXPECT_NEAR(d.x, 1, 1e-3f);
  // The start value is read after the frame that took in the push, so the difference below is the
  // movement of exactly one frame.
  const float x0 = pc()->m_TargetCameraState.x;
  Frames(1);
  // MoveCam(direction x 200 x dt): X = 500 x boost x move.x x dt x 0.5, applied times dt.
  const float expected = 500 * 3.5f * (d.x * 200 * kDt) * kDt * 0.5f * kDt;
  // With d.x = 1 the stick gives 200 / 60 = 3.333, and 500 x 3.5 x 3.333 / 60 x 0.5 / 60 is about
  // 0.81 units for the frame.
  EXPECT_NEAR(pc()->m_TargetCameraState.x - x0, expected, 1e-3f);
  EXPECT_NEAR(pc()->m_TargetCameraState.z, 0, 1e-4f);
  Touch(1, TouchPhase::Ended, c + glm::vec2(200, 0));
  // Letting go must clear both the held flag and the direction, or the camera would drift on
  // without a finger.
  Frames(2);
  EXPECT_FALSE(rig.moveStick->held());
  EXPECT_EQ(rig.moveStick->direction(), glm::vec2(0));
}

TEST_F(TouchTest, DraggingTheScreenTurnsTheCamera) {
  // On the 1280 x 720 screen the drag starts at (640, 216). It has its own finger id, as a touch
  // is followed by id from Began to Ended.
  const glm::vec2 start{screen.x * 0.5f, screen.y * 0.3f};
  Touch(2, TouchPhase::Began, start);
  Frames(1);
  Touch(2, TouchPhase::Moved, start + glm::vec2(50, -25));  // right and up on the screen
  Frames(1);
  // A drag of 50 pixels turns the view by 4 degrees, so 50 to the right gives yaw 4 and 25 upwards
  // gives pitch -2. Screen y grows downwards, and a negative pitch looks up.
  EXPECT_NEAR(pc()->m_TargetCameraState.yaw, 50.0f / 50 * 4, 1e-3f);
  EXPECT_NEAR(pc()->m_TargetCameraState.pitch, -25.0f / 50 * 4, 1e-3f) << "dragging up looks up";
  Touch(2, TouchPhase::Ended, start + glm::vec2(50, -25));
  Frames(1);
}

TEST_F(TouchTest, TheUpButtonHoldsTheClimb) {
  const glm::vec2 c = CentreOf(rig.jumpButton);
  Touch(3, TouchPhase::Began, c);
  Frames(1);
  EXPECT_EQ(pc()->verticalMovement, 1);
  const float y0 = pc()->m_TargetCameraState.y;
  // No touch is injected during these frames: a finger stays down until its Ended event, so the
  // climb must go on by itself.
  Frames(5);
  EXPECT_GT(pc()->m_TargetCameraState.y, y0) << "the free camera rises while held";
  Touch(3, TouchPhase::Ended, c);
  Frames(1);
  EXPECT_EQ(pc()->verticalMovement, 0);
}

TEST_F(TouchTest, TheFireStickAimsWhilePushed) {
  ASSERT_TRUE(rig.fireStick->gameObject()->activeInHierarchy()) << "shown in play";
  const glm::vec2 c = CentreOf(rig.fireStick->gameObject());
  Touch(4, TouchPhase::Began, c);
  Frames(1);
  Touch(4, TouchPhase::Moved, c + glm::vec2(300, 0));
  Frames(1);
  // The yaw is read once the push has been taken in. One more frame with the finger at rest must
  // then add 4 / 3.5, about 1.143 degrees, so the stick turns the view by how it is held and not
  // by how far the finger moved.
  const float yaw0 = pc()->m_TargetCameraState.yaw;
  Frames(1);
  EXPECT_NEAR(pc()->m_TargetCameraState.yaw - yaw0, 1.0f / 3.5f * 4, 1e-3f);
  Touch(4, TouchPhase::Ended, c);
  Frames(1);
}

TEST_F(TouchTest, TheMouseWorksAsAFinger) {
  const glm::vec2 c = CentreOf(rig.moveStick->gameObject());
  Input::InjectMouseMove(c);
  Input::InjectMouseButton(kMouseLeft, true);
  Frames(1);
  // Moving up on the screen lowers y by 200, while the stick's own y axis points up, hence the
  // expected direction of +1.
  Input::InjectMouseMove(c + glm::vec2(0, -200));
  Frames(1);
  EXPECT_TRUE(rig.moveStick->held());
  EXPECT_NEAR(rig.moveStick->direction().y, 1, 1e-3f);
  Input::InjectMouseButton(kMouseLeft, false);
  Frames(1);
}

// The presence of the key is the setting: switching button mode on stores it with an empty value
// and switching it off deletes it. The two groups swap with it, so only one kind of control is
// shown.
TEST_F(TouchTest, ButtonModeIsAStoredSetting) {
  EXPECT_FALSE(rig.moveStick->butsControl()) << "a stick without the key";
  rig.moveStick->SetButsControl(true);
  EXPECT_TRUE(Prefs::HasKey("ButsControl"));
  EXPECT_EQ(Prefs::GetString("ButsControl", "x"), "");
  EXPECT_TRUE(rig.moveStick->buttonsGroup->activeSelf());
  EXPECT_FALSE(rig.moveStick->stickGroup->activeSelf());
  // The upper button of the cluster moves forward.
  const UIRect r = rig.moveStick->rectTransform()->screenRect();
  // Screen y grows downwards from yMin, so 15% of the height lands in the top button. In a cluster
  // 200 pixels high that is 30 pixels below its upper edge.
  Touch(5, TouchPhase::Began, {r.center().x, r.yMin + r.height() * 0.15f});
  Frames(1);
  EXPECT_EQ(rig.moveStick->direction(), glm::vec2(0, 1));
  Touch(5, TouchPhase::Ended, {r.center().x, r.yMin + r.height() * 0.15f});
  Frames(1);
  rig.moveStick->SetButsControl(false);
  EXPECT_FALSE(Prefs::HasKey("ButsControl"));
  // JoyController reads the key on its first frame.
  Prefs::SetString("ButsControl", "");
  // The component had its first frame during Build, before the key was written, so Start is called
  // by hand to make it read the setting again.
  pc()->GetComponent<JoyController>()->Start();
  EXPECT_TRUE(rig.moveStick->butsControl());
}

// ---- the panel manager ----

class MobileControlsTest : public TouchTest {
 protected:
  // Makes a panel under the touch canvas with its state set at once, so a test begins from a
  // settled state and not in the middle of an animation.
  AnimatedContainer* Container(const char* name, bool visible) {
    GameObject* go = UI::CreateObject(name, rig.touchCanvas);
    auto* c = go->AddComponent<AnimatedContainer>();
    if (visible)
      c->InstantShow();
    else
      c->InstantHide();
    return c;
  }
};

TEST_F(MobileControlsTest, PlayShowsTheAimAndMenusHideIt) {
  MobileControls* mc = MobileControls::instance;
  ASSERT_TRUE(mc);
  EXPECT_TRUE(mc->crosshair->activeSelf());
  EXPECT_TRUE(mc->fireBtn->activeSelf());
  EXPECT_TRUE(mc->pauseBtn->activeSelf());
  // Everything is hidden first, so that what the next mode shows is its own doing and not left
  // over from play.
  mc->DisableControls();
  EXPECT_FALSE(mc->crosshair->activeSelf());
  EXPECT_FALSE(mc->fireBtn->activeSelf());
  EXPECT_FALSE(mc->pauseBtn->activeSelf());
  MobileControls::isTutorial = [] { return true; };
  mc->StartPlacementCampaign();
  EXPECT_TRUE(mc->crosshair->activeSelf());
  EXPECT_FALSE(mc->pauseBtn->activeSelf()) << "hidden while the tutorial runs";
  // The hook is static and would carry over into later tests, so it is cleared as soon as the
  // tutorial case is done.
  MobileControls::isTutorial = nullptr;
  mc->BuildingMode();
  EXPECT_TRUE(mc->crosshair->activeSelf());
  EXPECT_FALSE(mc->fireBtn->activeSelf());
}

TEST_F(MobileControlsTest, TimeButtonsHideWhileAnyPanelIsOpen) {
  MobileControls* mc = MobileControls::instance;
  // The manager's containers are replaced by the test's own, so each one's state is known before
  // UpdateTimeSpeedBtn runs.
  mc->_timeSpeedBtn = Container("speed btn", false);
  mc->_timerBtn = Container("timer btn", false);
  mc->_recorderBtn = Container("recorder btn", true);
  AnimatedContainer* panels[3] = {Container("speed", false), Container("timer", false), Container("rec", false)};
  mc->_timeSpeedContainer = panels[0];
  mc->_timerContainer = panels[1];
  mc->_recorderContainer = panels[2];
  // -1 stands for no open panel; 0, 1 and 2 open the speed, timer and recorder panel in turn, with
  // the other two closed.
  for (int open = -1; open < 3; ++open) {
    SCOPED_TRACE(open);
    for (int i = 0; i < 3; ++i) (i == open) ? panels[i]->InstantShow() : panels[i]->InstantHide();
    // The buttons are put back before each pass, as the pass before has changed them. The speed
    // button starts hidden and the timer button shown, so one of the two has to change in every
    // case: with no panel open the speed button must appear, with one open the timer button must
    // go.
    mc->_timeSpeedBtn->InstantHide();
    mc->_timerBtn->InstantShow();
    mc->_recorderBtn->InstantShow();
    mc->UpdateTimeSpeedBtn();
    const bool shown = open < 0;
    // A change may still be animating when it is checked, so a container on its way counts the
    // same as one that has arrived.
    EXPECT_EQ(mc->_timeSpeedBtn->isShowing() || mc->_timeSpeedBtn->isVisible(), shown);
    EXPECT_EQ(mc->_timerBtn->isHiding() || mc->_timerBtn->isHidden(), !shown);
    EXPECT_TRUE(mc->_recorderBtn->isHidden());
  }
  SetChallengeMode(true);
  mc->_timeSpeedBtn->InstantShow();
  // The speed button was just shown, so finding it hidden proves that campaign mode takes it away.
  mc->ShowTimeButtons();
  EXPECT_TRUE(mc->_timeSpeedBtn->isHidden()) << "no speed button in the campaign";
  SetChallengeMode(false);
}

// ---- key listeners ----

TEST_F(PlayerTest, KeyListenersFireOnTheirKeyOnly) {
  struct Case {
    KeyPressListener* listener;
    qorm::Key key;
  };
  GameObject* go = scene->CreateObject("Keys");
  Case cases[] = {{go->AddComponent<AKeyPress>(), qorm::Key::A},     {go->AddComponent<BKeyPress>(), qorm::Key::B},
                  {go->AddComponent<DKeyPress>(), qorm::Key::D},     {go->AddComponent<EscKeyPress>(), qorm::Key::Escape},
                  {go->AddComponent<FKeyPress>(), qorm::Key::F},     {go->AddComponent<RKeyPress>(), qorm::Key::R},
                  {go->AddComponent<SpaceKeyPress>(), qorm::Key::Space}, {go->AddComponent<TabKeyListener>(), qorm::Key::Tab}};
  int fired[8] = {};
  // The index is captured by value, since the loop variable is gone by the time a key is pressed;
  // the counters are captured by reference so that the test sees them rise.
  for (int i = 0; i < 8; ++i) cases[i].listener->eventToPerform.AddListener([&fired, i] { ++fired[i]; });
  Frames(1);
  for (int i = 0; i < 8; ++i) {
    Key(cases[i].key, true);
    Frames(2);  // held: fires once
    Key(cases[i].key, false);
    Frames(1);
    // All eight counters are checked after each key. After the third key (i = 2) the first three
    // must be 1 and the other five 0, which catches a listener that answers another key as well as
    // one that repeats while held.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(fired[j], j <= i ? 1 : 0) << i << " " << j;
  }
}

TEST_F(PlayerTest, FastEscapeTapNeedsTwoQuickPresses) {
  auto* tap = scene->CreateObject("Esc")->AddComponent<FastEscapeTap>();
  int fired = 0;
  tap->eventToPerform.AddListener([&] { ++fired; });
  Frames(1);
  // The key is down for one normal frame and up for one frame lasting gapAfter. The gap comes
  // after the press, so it sets the distance to the next one: 0.1 puts two presses about 0.117 s
  // apart.
  auto press = [&](double gapAfter) {
    Key(qorm::Key::Escape, true);
    Frames(1);
    Key(qorm::Key::Escape, false);
    Frames(1, gapAfter);
  };
  press(0.1);
  EXPECT_EQ(fired, 0) << "one press never fires";
  press(0.1);
  EXPECT_EQ(fired, 1);
  press(0.1);
  EXPECT_EQ(fired, 1) << "a third press starts a new pair";
  // This press comes 0.1 s after the third and completes the second pair. Its own 0.6 s gap only
  // affects the press after it.
  press(0.6);
  EXPECT_EQ(fired, 2) << "its partner was quick";
  press(0.6);
  press(0.6);
  EXPECT_EQ(fired, 2) << "presses 0.6 s apart never pair";
}

}  // namespace
}  // namespace qorm::testing
