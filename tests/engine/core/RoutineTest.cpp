/*
 * Steps a scene by hand with chosen frame lengths and checks at which frame, phase or time a
 * suspended coroutine resumes. The routines of one component append words to a global log, and the
 * tests compare that log after each batch of frames. StartRoutine runs a routine up to its first
 * suspension before it returns, so log entries and step counts can exist before any frame. The
 * fixture empties the log and sets the fixed step before each test, but not the time scale, so a
 * test that changes the scale puts it back itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"

using namespace qorm;

namespace {
std::vector<std::string> g_log;

struct Runner : Component {
  QORM_COMPONENT(Runner)
  int steps = 0;
  bool flag = false;
  Routine Frames() {
    g_log.push_back("start");
    co_await NextFrame();
    g_log.push_back("next@" + std::to_string(Time::frameCount()));
    co_await EndOfFrame();
    g_log.push_back("end@" + std::to_string(Time::frameCount()));
    co_await NextFixedStep();
    g_log.push_back("fixed@" + std::to_string(Time::fixedStepCount()));
  }
  Routine Seconds(float s) {
    co_await WaitSeconds(s);
    g_log.push_back("seconds");
  }
  Routine Real(float s) {
    co_await WaitRealSeconds(s);
    g_log.push_back("real");
  }
  Routine Until() {
    co_await WaitUntil([this] { return flag; });
    g_log.push_back("until");
  }
  Routine Inner() {
    g_log.push_back("inner-start");
    co_await NextFrame();
    g_log.push_back("inner-end");
  }
  Routine Outer() {
    co_await Inner();
    g_log.push_back("outer-after");
  }
  Routine Forever() {
    while (true) {
      ++steps;
      co_await NextFrame();
    }
  }
  // Takes a pointer because the handle exists only once StartRoutine has returned. The first
  // NextFrame gives the caller time to store it before it is read here.
  Routine SelfStop(RoutineHandle* h) {
    co_await NextFrame();
    StopRoutine(*h);
    g_log.push_back("after-stop");  // runs on to the next suspension
    co_await NextFrame();
    g_log.push_back("never");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    Time::SetFixedDeltaTime(0.02f);
    r = scene.CreateObject("r")->AddComponent<Runner>();
  }
  Scene scene;
  Runner* r = nullptr;
};
}  // namespace

TEST_F(RoutineTest, StartsSynchronouslyAndFollowsFramePhases) {
  r->StartRoutine(r->Frames());
  EXPECT_EQ(g_log, (std::vector<std::string>{"start"}));
  scene.Frame(0.01);  // frame 0: no fixed step yet (0.01 < 0.02)
  scene.Frame(0.01);  // frame 1: one fixed step
  scene.Frame(0.03);  // frame 2: one fixed step
  EXPECT_EQ(g_log, (std::vector<std::string>{"start", "next@0", "end@0", "fixed@1"}));
}

TEST_F(RoutineTest, ScaledSecondsFollowTimeScale) {
  // 60 frames are 1 s, so 0.99 s has passed at scale 1 but only 0.5 s at scale 0.5. 121 frames at
  // half speed give about 1.008 s, and scale 0 never gets there.
  struct Case { float scale; int frames; bool done; } cases[] = {
      {1.0f, 60, true}, {0.5f, 60, false}, {0.5f, 121, true}, {0.0f, 500, false}};
  for (auto& c : cases) {
    g_log.clear();
    Time::SetTimeScale(c.scale);
    RoutineHandle h = r->StartRoutine(r->Seconds(0.99f));
    for (int i = 0; i < c.frames; ++i) scene.Frame(1.0 / 60);
    EXPECT_EQ(!g_log.empty(), c.done) << "scale " << c.scale << " frames " << c.frames;
    // Without this, the wait left over from the second case would end during the third and write
    // into its log.
    r->StopRoutine(h);
  }
  Time::SetTimeScale(1);
}

TEST_F(RoutineTest, RealSecondsRunWhileTimeIsFrozen) {
  Time::SetTimeScale(0);
  r->StartRoutine(r->Real(0.5f));
  // 29 frames are 0.483 s, just short of the wait, and three more make 0.533 s. The exact 0.5 s
  // boundary at frame 30 is not tested, as rounding could tip it either way.
  for (int i = 0; i < 29; ++i) scene.Frame(1.0 / 60);
  EXPECT_TRUE(g_log.empty());
  for (int i = 0; i < 3; ++i) scene.Frame(1.0 / 60);
  EXPECT_EQ(g_log, (std::vector<std::string>{"real"}));
  EXPECT_EQ(Time::time(), 0.0f);
  Time::SetTimeScale(1);
}

TEST_F(RoutineTest, WaitUntilAndNestedRoutine) {
  r->StartRoutine(r->Until());
  r->StartRoutine(r->Outer());
  EXPECT_EQ(g_log, (std::vector<std::string>{"inner-start"}));
  scene.Frame(0.016);
  // A finished inner routine resumes its caller within the same frame, while the false predicate
  // keeps Until waiting.
  EXPECT_EQ(g_log, (std::vector<std::string>{"inner-start", "inner-end", "outer-after"}));
  r->flag = true;
  scene.Frame(0.016);
  EXPECT_EQ(g_log.back(), "until");
}

TEST_F(RoutineTest, DestroyedOrDeactivatedOwnerNeverResumes) {
  RoutineHandle h = r->StartRoutine(r->Forever());
  scene.Frame(0.016);
  // One step ran inside StartRoutine and one in the frame. Deactivating the object then ends the
  // routine for good, so activating it again adds no step.
  EXPECT_EQ(r->steps, 2);
  EXPECT_TRUE(h.IsRunning());
  r->gameObject()->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  r->gameObject()->SetActive(true);
  scene.Frame(0.016);
  EXPECT_EQ(r->steps, 2);

  h = r->StartRoutine(r->Forever());
  r->SetEnabled(false);  // a disabled component keeps its routines
  scene.Frame(0.016);
  EXPECT_EQ(r->steps, 4);
  r->SetEnabled(true);
  scene.Destroy(r->gameObject());
  scene.Frame(0.016);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(scene.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopByHandleAndFromInside) {
  RoutineHandle a = r->StartRoutine(r->Forever());
  r->StopRoutine(a);
  EXPECT_FALSE(a.IsRunning());
  RoutineHandle self;
  self = r->StartRoutine(r->SelfStop(&self));
  scene.Frame(0.016);
  scene.Frame(0.016);
  EXPECT_EQ(g_log, (std::vector<std::string>{"after-stop"}));
  r->StartRoutine(r->Forever());
  r->StartRoutine(r->Forever());
  r->StopAllRoutines();
  EXPECT_EQ(scene.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, TimersResumeInTheOrderTheyBecameDue) {
  struct Order : Component {
    QORM_COMPONENT(Order)
    Routine W(float s, std::string n) {
      co_await WaitSeconds(s);
      g_log.push_back(n);
    }
  };
  auto* o = r->gameObject()->AddComponent<Order>();
  o->StartRoutine(o->W(0.05f, "late"));
  o->StartRoutine(o->W(0.01f, "early"));
  scene.Frame(0.1);
  // Both waits end inside the one 0.1 s frame, and "late" was started first, so the order must
  // come from the due times and not from the start order.
  EXPECT_EQ(g_log, (std::vector<std::string>{"early", "late"}));
}
