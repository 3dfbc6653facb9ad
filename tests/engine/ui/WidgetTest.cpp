/*
 * Feeds made-up pointer states to the UI system and checks hit testing, clicks, value changes,
 * scrolling and batching. The fixture holds a scene, a UI system and a canvas; the widget tests
 * place a control in canvas units, send window-pixel pointers through the system's override, run a
 * frame and compare the widget's state with what its listeners recorded. The pointer routing test
 * sets no override and injects mouse and touch events instead. Canvas y grows upwards and window y
 * downwards, so points away from the middle have to be flipped between the two.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIDraw.h"

namespace qorm {
namespace {

// A 1000x1000 window over a canvas of the same reference size: canvas units are pixels,
// canvas y = 1000 - window y.
struct UIFixture {
  // Declared before ui, whose initialiser installs the system into this scene: members are built
  // in declaration order.
  Scene scene;
  UISystem& ui = UISystem::Install(scene, nullptr);
  Canvas* canvas = nullptr;
  GameObject* root = nullptr;
  UIFixture() {
    ui.SetScreenSize(1000, 1000);
    canvas = UI::CreateCanvas(scene, "Canvas", {1000, 1000}, 0);
    root = canvas->gameObject();
  }
  // A frame with one pointer (window pixels, origin top-left).
  void Pointer(glm::vec2 p, bool down, bool pressed, bool released, int id = -1, float scroll = 0) {
    // The flags describe this one frame, so a press and its release need two calls. A negative id
    // stands for a mouse, which can hover with no button down; ids from 0 up are fingers and do
    // not hover.
    PointerState s;
    s.id = id;
    s.position = p;
    s.down = down;
    s.pressed = pressed;
    s.released = released;
    s.hover = id < 0;
    s.scroll = scroll;
    // Set before the frame runs, so that this same frame acts on it.
    ui.SetPointerOverride({s});
    scene.Frame(1.0 / 60);
  }
  void Tap(glm::vec2 p, int id = -1) {
    Pointer(p, true, true, false, id);
    Pointer(p, false, false, true, id);
  }
  Button* ButtonAt(const std::string& name, glm::vec2 canvasCentre, glm::vec2 size, GameObject* parent = nullptr) {
    Button* b = UI::CreateButton(parent ? parent : root, name, "");
    // With anchor {0, 0} the position is that of the lower left corner, hence the half size taken
    // off: centre {500, 500} and size {300, 300} give corner {350, 350}, covering 350..650.
    b->rectTransform()->Place({0, 0}, size, canvasCentre - size * 0.5f);
    return b;
  }
};

TEST(HitTest, PicksTheTopmostActiveVisibleUnclippedWidget) {
  UIFixture f;
  Button* low = f.ButtonAt("Low", {500, 500}, {300, 300});
  Button* high = f.ButtonAt("High", {500, 500}, {100, 100});
  GameObject* hiddenHolder = UI::CreateObject("Holder", f.root);
  // Filling the canvas gives the holder the same origin, so InHidden's centre can be given in
  // canvas units.
  hiddenHolder->GetComponent<RectTransform>()->Stretch();
  auto* container = hiddenHolder->AddComponent<AnimatedContainer>();
  Button* inHidden = f.ButtonAt("InHidden", {430, 570}, {100, 100}, hiddenHolder);
  GameObject* deco = UI::CreateObject("Decoration", f.root);
  deco->GetComponent<RectTransform>()->Place({0, 0}, {1000, 1000});
  deco->AddComponent<Image>()->raycastTarget = false;  // draws on top, lets clicks through
  // A scroll view (canvas 0..200 x 400..600) whose third row pokes out below it.
  GameObject* content = nullptr;
  ScrollView* sv = UI::CreateScrollView(f.root, "Scroll", &content);
  sv->rectTransform()->Place({0, 0}, {200, 200}, {0, 400});
  std::vector<Button*> rows;
  // The centre {0, 0} does not matter here: the content stacks its rows from the top with 12 units
  // of padding and gap. In a view whose top is at 600 they span y 488..588, 376..476 and 264..364.
  for (int i = 0; i < 3; ++i) rows.push_back(f.ButtonAt("Row", {0, 0}, {100, 100}, content));

  // No frame runs in this test, so the layout is brought up to date by hand after a change and
  // before the next query.
  f.ui.Layout();
  auto handlerAt = [&](glm::vec2 canvasPt) { return f.ui.HandlerAt({canvasPt.x, 1000 - canvasPt.y}); };
  EXPECT_EQ(handlerAt({500, 500}), high);
  EXPECT_EQ(handlerAt({420, 420}), low);  // outside the small one
  // InHidden covers x 380..480 and y 520..620, and {450, 550} is also the very corner of High.
  // Both are candidates, and the one created later wins.
  EXPECT_EQ(handlerAt({450, 550}), inHidden);
  EXPECT_EQ(handlerAt({100, 538}), rows[0]);
  EXPECT_EQ(handlerAt({100, 300}), nullptr);  // inside row 3's rect but outside the view's clip
  // y 410 is within the second row's height, but x 195 is beside the row.
  EXPECT_EQ(handlerAt({195, 410}), sv);      // the view's own background
  container->InstantHide();
  f.ui.Layout();
  EXPECT_EQ(handlerAt({450, 550}), high);  // hidden container: falls through to what is below
  high->gameObject()->SetActive(false);
  f.ui.Layout();
  EXPECT_EQ(handlerAt({500, 500}), low);
  EXPECT_EQ(handlerAt({900, 900}), nullptr);
  // Window y 100 is canvas y 900, the spot just queried; the decoration covering it does not count
  // as UI.
  EXPECT_FALSE(f.ui.IsPointerOverUI({900, 100}));
}

TEST(Button, ClicksOnReleaseInsideAndTintsWhileHoveredOrPressed) {
  UIFixture f;
  Button* b = f.ButtonAt("B", {500, 500}, {200, 100});
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  auto* img = b->GetComponent<Image>();

  f.Pointer({500, 500}, false, false, false);  // hover
  EXPECT_TRUE(b->isHovered());
  EXPECT_EQ(img->tint, b->colors.highlighted);
  f.Pointer({500, 500}, true, true, false);
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(img->tint, b->colors.pressed);
  EXPECT_EQ(clicks, 0);
  f.Pointer({500, 500}, false, false, true);
  EXPECT_EQ(clicks, 1);

  f.Pointer({500, 500}, true, true, false);  // press inside, release outside: no click
  // The release has to land on the pressed button to count, and leaving it also ends the hover
  // tint.
  f.Pointer({900, 900}, false, false, true);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->isHovered());
  EXPECT_EQ(img->tint, b->colors.normal);

  b->interactable = false;
  f.Tap({500, 500});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(img->tint, b->colors.disabled);

  b->interactable = true;
  // A finger sets no hover flag, so this click has to come from press and release alone.
  f.Tap({500, 500}, 7);  // a finger
  EXPECT_EQ(clicks, 2);
}

TEST(Toggle, FlipsOnClickAndShowsItsCheckMark) {
  UIFixture f;
  Toggle* t = UI::CreateToggle(f.root, "T");
  t->rectTransform()->Place({0.5f, 0.5f}, {100, 100});
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  f.Tap({500, 500});
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(t->graphic->tint.a, 1.0f);
  f.Tap({500, 500});
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(t->graphic->tint.a, 0.0f);
  // Changes the state silently, so the record below holds two entries after three changes.
  t->SetIsOnWithoutNotify(true);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(Slider, FollowsThePointerClampsAndRoundsWholeNumbers) {
  UIFixture f;
  Slider* s = UI::CreateSlider(f.root, "S", 0, 10, 2);
  s->rectTransform()->Place({0, 0.5f}, {400, 40}, {100, 0});  // canvas x 100..500
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  f.Pointer({400, 500}, true, true, false);  // 75 %
  // (400 - 100) / 400 = 0.75 of the range 0..10.
  EXPECT_FLOAT_EQ(s->value(), 7.5f);
  f.Pointer({900, 500}, true, false, false);  // dragged past the end
  EXPECT_FLOAT_EQ(s->value(), 10.0f);
  f.Pointer({900, 500}, false, false, true);
  f.scene.Frame(1.0 / 60);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 1.0f);
  s->wholeNumbers = true;
  f.Pointer({232, 500}, true, true, false);  // 33 %
  // (232 - 100) / 400 = 0.33 gives 3.3, which rounds to 3.
  EXPECT_FLOAT_EQ(s->value(), 3.0f);
  f.Pointer({232, 500}, false, false, true);
  s->SetValue(-5);
  EXPECT_FLOAT_EQ(s->value(), 0.0f);
  // Release frames that leave the value as it was add no entry, and SetValue(-5) reports the
  // clamped 0.
  EXPECT_EQ(seen, (std::vector<float>{7.5f, 10.0f, 3.0f, 0.0f}));
}

TEST(ScrollView, DragScrollsWithinLimitsAndCancelsTheButtonUnderTheFinger) {
  UIFixture f;
  GameObject* content = nullptr;
  ScrollView* sv = UI::CreateScrollView(f.root, "Scroll", &content);
  sv->rectTransform()->Place({0, 0}, {400, 400}, {300, 300});  // canvas 300..700
  // With inertia the content could move on after the release and miss the exact offset expected
  // below.
  sv->inertia = false;
  int clicks = 0;
  for (int i = 0; i < 10; ++i) {
    Button* b = UI::CreateButton(content, "Row", "");
    b->rectTransform()->sizeDelta = {100, 100};
    b->onClick.AddListener([&] { ++clicks; });
  }
  f.scene.Frame(1.0 / 60);
  const float contentH = content->GetComponent<RectTransform>()->rect().height();
  // Padding at both ends, ten rows and nine gaps: 1132.
  EXPECT_FLOAT_EQ(contentH, 12 + 10 * 100 + 9 * 12 + 12);
  // Window y 400 is canvas y 600: the first row.
  f.Pointer({500, 400}, true, true, false);
  f.Pointer({500, 350}, true, false, false);  // 50 px up: past the drag threshold
  f.Pointer({500, 250}, true, false, false);
  f.Pointer({500, 250}, false, false, true);
  EXPECT_EQ(clicks, 0);
  // The full 400 - 250 = 150 px count, including the part spent on crossing the drag threshold.
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchoredPosition.y, 150, 0.01);
  for (int i = 0; i < 5; ++i) f.Pointer({500, 600}, false, false, false, -1, -10);  // wheel down a lot
  // The limit is content height minus view height, 1132 - 400 = 732. Normalised y is 0 there and 1
  // at the top.
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchoredPosition.y, contentH - 400, 0.01);
  EXPECT_NEAR(sv->normalizedPosition().y, 0, 1e-4);
  sv->SetNormalizedPosition({0, 1});
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchoredPosition.y, 0, 0.01);
  // Back at the top, the first row covers canvas y 588..688 again, so window y 400 hits it.
  f.Tap({500, 400});  // a plain tap still clicks
  EXPECT_EQ(clicks, 1);
}

// The system reads the real input devices when no override is set.
TEST(PointerRouting, MouseAndTouchFromTheInputDevices) {
  Scene scene;
  InputSystem::Install(scene);
  UISystem& ui = UISystem::Install(scene, nullptr);
  ui.SetScreenSize(1000, 1000);
  Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1000, 1000}, 0);
  Button* b = UI::CreateButton(canvas->gameObject(), "B", "Go");
  b->rectTransform()->Place({0.5f, 0.5f}, {200, 200});
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  Input::InjectMouseMove({500, 500});
  // Press and release go into separate frames, as they would from a real device, and the move
  // comes first so that the press lands on the button.
  Input::InjectMouseButton(0, true);
  scene.Frame(1.0 / 60);
  EXPECT_TRUE(ui.IsPointerOverUI());
  Input::InjectMouseButton(0, false);
  scene.Frame(1.0 / 60);
  EXPECT_EQ(clicks, 1);
  Input::InjectTouch(3, TouchPhase::Began, {520, 480});
  scene.Frame(1.0 / 60);
  Input::InjectTouch(3, TouchPhase::Ended, {520, 480});
  scene.Frame(1.0 / 60);
  EXPECT_EQ(clicks, 2);
  // The input state is static and outlives this scene, so it is cleared for the tests that follow.
  Input::ResetState();
}

TEST(DrawList, ManyWidgetsShareOneBatch) {
  UIFixture f;
  Image* panel = UI::CreatePanel(f.root, "Panel", {0.1f, 0.1f, 0.15f, 0.9f});
  panel->rectTransform()->Stretch(50);
  for (int i = 0; i < 40; ++i) {
    Button* b = UI::CreateButton(panel->gameObject(), "B", "Button " + std::to_string(i));
    // Four columns by ten rows from the panel's top left: i / 4 is a whole-number division, so
    // button 39 sits at x 680, y -740.
    b->rectTransform()->Place({0, 1}, {200, 60}, {20 + (i % 4) * 220.0f, -20 - (i / 4) * 80.0f});
  }
  const UIDrawList& list = f.ui.BuildDrawList();
  EXPECT_GT(list.quadCount(), 40u * 3);
  EXPECT_LE(list.batches().size(), 2u);
}

}  // namespace
}  // namespace qorm
