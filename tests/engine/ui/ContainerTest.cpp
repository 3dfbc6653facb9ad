/*
 * Checks how animated UI containers hide and show, which events they raise, and how named signals
 * drive them. A fixture builds a scene with a UI system and a 1000 x 1000 canvas, and its
 * containers report their four events into one shared set of counters. Tests start a change, run
 * 1/60 s frames and compare state and counters along the way. Time scale is static, so a test that
 * pauses the game has to restore it.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIDraw.h"

namespace qorm {
namespace {

// Values are in the order show start, shown, hide start, hidden, so {1, 1, 1, 0} is a hide that
// never finished followed by a complete show.
struct Counts {
  int showStart = 0, shown = 0, hideStart = 0, hidden = 0;
  bool operator==(const Counts&) const = default;
};

// Listeners capture the fixture's address, so it must stay in place while its containers exist.
// Member order matters as well: the UI system and canvas are built from the scene declared above
// them.
struct ContainerFixture {
  Scene scene;
  UISystem& ui = UISystem::Install(scene, nullptr);
  Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1000, 1000}, 0);
  Counts counts;
  AnimatedContainer* Make(const std::string& name) {
    GameObject* o = UI::CreateObject(name, canvas->gameObject());
    // Stretched over the whole canvas, the panel covers the point (500, 500) that the pointer test
    // uses.
    o->GetComponent<RectTransform>()->Stretch();
    o->AddComponent<Image>()->color = {1, 1, 1, 1};
    auto* c = o->AddComponent<AnimatedContainer>();
    c->onShowStart.AddListener([this] { ++counts.showStart; });
    c->onShown.AddListener([this] { ++counts.shown; });
    c->onHideStart.AddListener([this] { ++counts.hideStart; });
    c->onHidden.AddListener([this] { ++counts.hidden; });
    return c;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(1.0 / 60);
  }
};

TEST(AnimatedContainer, HidesAndShowsOnUnscaledTimeWhilePaused) {
  ContainerFixture f;
  AnimatedContainer* c = f.Make("Pause");
  c->hideDuration = 0.2f;
  c->showDuration = 0.25f;
  f.Frames(2);
  // Game time stops here, so an animation that used it would never move.
  Time::SetTimeScale(0);
  const float gameTime = Time::time();
  ASSERT_TRUE(c->isVisible());

  c->Hide();
  EXPECT_TRUE(c->isHiding());
  EXPECT_EQ(f.counts, (Counts{0, 0, 1, 0}));
  f.Frames(6);  // 0.1 s
  EXPECT_TRUE(c->isHiding());
  // Six frames are half of the 0.2 s hide. The wide range leaves room for easing.
  EXPECT_GT(c->progress(), 0.2f);
  EXPECT_LT(c->progress(), 0.8f);
  // 14 frames in total are about 0.23 s, past the hide duration.
  f.Frames(8);  // past 0.2 s
  EXPECT_TRUE(c->isHidden());
  EXPECT_EQ(f.counts, (Counts{0, 0, 1, 1}));
  EXPECT_TRUE(c->gameObject()->activeSelf());  // still listening

  c->Hide();  // already hidden: nothing happens
  c->Show();
  EXPECT_TRUE(c->isShowing());
  f.Frames(7);
  EXPECT_TRUE(c->isShowing());
  // 17 frames are about 0.28 s, past the 0.25 s show; the first 7 were only 0.12 s.
  f.Frames(10);
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(f.counts, (Counts{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(Time::time(), gameTime);  // game time stood still throughout
  Time::SetTimeScale(1);
}

TEST(AnimatedContainer, ReversesMidwayAndInstantCallsCompleteAtOnce) {
  ContainerFixture f;
  AnimatedContainer* c = f.Make("Menu");
  f.Frames(1);
  c->Hide();
  f.Frames(3);
  const float mid = c->progress();
  c->Show();  // reverse from where the hide got to
  EXPECT_TRUE(c->isShowing());
  // Turning round must keep the current progress, or the panel would visibly jump.
  EXPECT_FLOAT_EQ(c->progress(), mid);
  f.Frames(30);
  EXPECT_TRUE(c->isVisible());
  // The hide was cut short, so its start was counted but its end never was.
  EXPECT_EQ(f.counts, (Counts{1, 1, 1, 0}));

  c->InstantHide();
  EXPECT_TRUE(c->isHidden());
  // An instant call skips the animation but not the events: both the start and the end are raised.
  EXPECT_EQ(f.counts, (Counts{1, 1, 2, 1}));
  c->InstantShow();
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(f.counts, (Counts{2, 2, 2, 1}));
  c->InstantShow();  // no change, no events
  EXPECT_EQ(f.counts, (Counts{2, 2, 2, 1}));
}

TEST(AnimatedContainer, HiddenSubtreeNeitherDrawsNorCatchesPointers) {
  ContainerFixture f;
  AnimatedContainer* c = f.Make("Panel");
  // The screen matches the canvas size, so screen and canvas coordinates agree one to one.
  f.ui.SetScreenSize(1000, 1000);
  c->InstantHide();
  EXPECT_EQ(f.ui.BuildDrawList().quadCount(), 0u);
  EXPECT_EQ(f.ui.HitTest({500, 500}), nullptr);
  c->InstantShow();
  EXPECT_GT(f.ui.BuildDrawList().quadCount(), 0u);
  EXPECT_NE(f.ui.HitTest({500, 500}), nullptr);
}

TEST(AnimatedContainer, StartHiddenAppliesBeforeTheFirstFrame) {
  Scene scene;
  GameObject* o = scene.CreateObject("Inactive");
  // Adding the component to an inactive object delays Awake, which leaves time to set startHidden
  // before it is read.
  o->SetActive(false);
  auto* c = o->AddComponent<AnimatedContainer>();
  c->startHidden = true;
  o->SetActive(true);  // Awake runs now
  EXPECT_TRUE(c->isHidden());
}

TEST(UISignals, ReachListeningContainersOnly) {
  ContainerFixture f;
  AnimatedContainer* pause = f.Make("Pause");
  pause->InstantHide();
  // Each entry is a category and a name, and both must match the signal.
  pause->showOnSignals = {{"Menu", "Pause"}};
  pause->hideOnSignals = {{"Menu", "Resume"}};
  AnimatedContainer* other = f.Make("Other");
  other->toggleOnSignals = {{"Menu", "Other"}};
  std::vector<std::string> heard;
  int id = UISignals::AddListener([&](const UISignal& s) { heard.push_back(s.category + "/" + s.name); });

  UISignals::Send("Menu", "Pause");
  EXPECT_TRUE(pause->isShowing());
  EXPECT_TRUE(other->isVisible());
  UISignals::Send("Game", "Pause");  // same name, other category
  f.Frames(30);
  EXPECT_TRUE(pause->isVisible());
  UISignals::Send("Menu", "Resume");
  EXPECT_TRUE(pause->isHiding());
  UISignals::Send("Menu", "Other");
  EXPECT_TRUE(other->isHiding());
  UISignals::RemoveListener(id);
  // The listener is gone, so this signal is missing from the heard list. The container still
  // reacts, and its toggle turns the running hide back into a show.
  UISignals::Send("Menu", "Other");
  EXPECT_TRUE(other->isShowing());
  EXPECT_EQ(heard, (std::vector<std::string>{"Menu/Pause", "Game/Pause", "Menu/Resume", "Menu/Other"}));

  // A destroyed container no longer listens.
  f.scene.DestroyImmediate(pause->gameObject());
  // Must run without reaching the destroyed container, which was set to show on this very signal.
  UISignals::Send("Menu", "Pause");
}

}  // namespace
}  // namespace qorm
