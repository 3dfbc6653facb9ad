/*
 * Pins down where UI rectangles land, from the scale of a canvas to the children of layout groups.
 * The tests go from small to whole: the scale formula alone, one RectTransform against a given
 * parent, then full scenes laid out by UISystem. Canvas rects have y growing upwards from the
 * bottom-left, while screenRect gives window pixels with y growing downwards, so expected values
 * differ in form between tests. In the full scenes the order matters: set the screen size, build
 * the objects, call Layout, then read the rects.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/UI.h"

namespace qorm {
namespace {

// Each edge gets its own non-fatal check, so one wrong rect reports every edge that is off, tagged
// with the case name.
void ExpectRect(const UIRect& r, const UIRect& e, const std::string& what) {
  EXPECT_NEAR(r.xMin, e.xMin, 0.01) << what;
  EXPECT_NEAR(r.yMin, e.yMin, 0.01) << what;
  EXPECT_NEAR(r.xMax, e.xMax, 0.01) << what;
  EXPECT_NEAR(r.yMax, e.yMax, 0.01) << what;
}

// The scale is the width ratio to the power (1 - match) times the height ratio to the power match.
// For 1080x2400 against 1920x1080 at 0.5 that is sqrt(0.5625 * 2.2222) = 1.118, where a plain
// average would give 1.39.
TEST(CanvasScale, BlendsWidthAndHeightInLogSpace) {
  struct Case {
    glm::vec2 screen, ref;
    float match, scale;
  } cases[] = {
      {{1920, 1080}, {1920, 1080}, 0.5f, 1.0f},
      {{3840, 2160}, {1920, 1080}, 0.0f, 2.0f},
      {{1280, 720}, {1920, 1080}, 1.0f, 2.0f / 3.0f},
      {{1080, 2400}, {1920, 1080}, 0.0f, 1080.0f / 1920.0f},  // portrait phone, follow width
      {{1080, 2400}, {1920, 1080}, 1.0f, 2400.0f / 1080.0f},  // portrait phone, follow height
      {{1080, 2400}, {1920, 1080}, 0.5f, std::sqrt(1080.0f / 1920.0f * 2400.0f / 1080.0f)},
      {{2400, 1080}, {1920, 1080}, 0.5f, std::sqrt(2400.0f / 1920.0f)},  // wide landscape phone
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, c.ref, c.match), c.scale, 1e-4) << c.screen.x << "x" << c.screen.y;
}

// The size is the anchor span plus sizeDelta, and the pivot point sits at the anchors plus the
// position. In "left half" the span is 0 to 400, the width 400 - 10 = 390, and the pivot at x = 0
// moved by 5 gives 5 to 395. In "moved" a position of -20 lowers yMin from 250 to 230, because y
// points up.
TEST(RectLayout, AnchorsPivotSizeAndPositionPlaceTheRect) {
  const UIRect parent{0, 0, 800, 600};
  struct Case {
    const char* what;
    glm::vec2 aMin, aMax, pivot, pos, size;
    UIRect expect;
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {300, 250, 500, 350}},
      {"moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {200, 100}, {310, 230, 510, 330}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 50}, {680, 530, 780, 580}},
      {"bottom-left pivot at top-left anchor", {0, 1}, {0, 1}, {0, 0}, {0, 0}, {100, 50}, {0, 600, 100, 650}},
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 800, 600}},
      {"stretched inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 780, 590}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 520, 800, 600}},
      {"left half", {0, 0}, {0.5f, 1}, {0, 0.5f}, {5, 0}, {-10, 0}, {5, 0, 395, 600}},
  };
  for (const auto& c : cases) {
    Scene scene;
    RectTransform* rt = scene.CreateObject("r")->AddComponent<RectTransform>();
    rt->anchorMin = c.aMin;
    rt->anchorMax = c.aMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.pos;
    rt->sizeDelta = c.size;
    // The parent rect is passed in, so no canvas and no layout pass are needed here.
    ExpectRect(rt->ComputeRect(parent), c.expect, c.what);
  }
}

TEST(RectLayout, OffsetsRoundTripThroughSizeAndPosition) {
  Scene scene;
  RectTransform* rt = scene.CreateObject("r")->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  // An off-centre pivot makes the position depend on the size as well: the offsets mean a size
  // change of -40 by -60, so a 400x300 parent leaves a rect of 360x240. With a wrong pivot term
  // the rect would shift.
  rt->pivot = {0.25f, 0.75f};
  rt->SetOffsets({10, 20}, {-30, -40});
  EXPECT_EQ(rt->offsetMin(), glm::vec2(10, 20));
  EXPECT_EQ(rt->offsetMax(), glm::vec2(-30, -40));
  ExpectRect(rt->ComputeRect({0, 0, 400, 300}), {10, 20, 370, 260}, "offsets");
}

// A top-right badge and a bottom-stretched bar on a 1920x1080 canvas matched halfway, at the
// window sizes of a desktop, a landscape phone and a portrait phone.
TEST(RectLayout, CanvasChildrenFollowEveryWindowShape) {
  struct Case {
    int w, h;
  } sizes[] = {{1280, 720}, {2400, 1080}, {1080, 2400}, {1920, 1080}};
  for (const auto& sz : sizes) {
    Scene scene;
    UISystem& ui = UISystem::Install(scene, nullptr);
    // No window is installed, so the screen size has to be given by hand before the layout.
    ui.SetScreenSize(sz.w, sz.h);
    Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1920, 1080}, 0.5f);
    GameObject* badge = UI::CreateObject("Badge", canvas->gameObject());
    // The first argument serves as both anchor and pivot, so the badge's top-right corner stays 20
    // units in from the canvas corner.
    badge->GetComponent<RectTransform>()->Place({1, 1}, {200, 100}, {-20, -20});
    GameObject* bar = UI::CreateObject("Bar", canvas->gameObject());
    auto* barRt = bar->GetComponent<RectTransform>();
    barRt->anchorMin = {0, 0};
    barRt->anchorMax = {1, 0};
    barRt->pivot = {0.5f, 0};
    // The anchors span the full width, so -40 leaves 20 units free at either side, while 120 is
    // the plain height because both y anchors are 0.
    barRt->sizeDelta = {-40, 120};
    barRt->anchoredPosition = {0, 10};
    // Scale factor and screen rects are read after this pass, which works them out for the current
    // screen size.
    ui.Layout();

    const float s = Canvas::ScaleFor({sz.w, sz.h}, {1920, 1080}, 0.5f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), s);
    std::string what = std::to_string(sz.w) + "x" + std::to_string(sz.h);
    // Screen pixels, origin top-left.
    ExpectRect(badge->GetComponent<RectTransform>()->screenRect(),
               {sz.w - 220 * s, 20 * s, sz.w - 20 * s, 120 * s}, what + " badge");
    // Canvas heights 10 to 130 above the bottom turn into distances from the top. At 1280x720 the
    // scale is 2/3, so the bar runs from 720 - 86.67 = 633.33 to 720 - 6.67 = 713.33.
    ExpectRect(barRt->screenRect(), {20 * s, sz.h - 130 * s, sz.w - 20 * s, sz.h - 10 * s}, what + " bar");
  }
}

TEST(LayoutGroups, VerticalHorizontalAndGridPlaceChildren) {
  Scene scene;
  UISystem& ui = UISystem::Install(scene, nullptr);
  ui.SetScreenSize(1000, 1000);
  // Reference and screen are both 1000x1000, so the scale is 1 and the expected numbers below are
  // plain canvas units.
  Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1000, 1000}, 0);
  GameObject* col = UI::CreateObject("Column", canvas->gameObject());
  col->GetComponent<RectTransform>()->Place({0, 1}, {300, 500});  // top-left corner of the canvas
  auto* v = col->AddComponent<VerticalLayoutGroup>();
  // The third value is the top padding: the first item starts 20 below the column's top edge.
  v->padding = {10, 10, 20, 0};
  v->spacing = 5;
  // The group overrides the items' own width of 50 with 300 - 10 - 10 = 280, but leaves their
  // height of 40 alone.
  v->controlChildWidth = true;
  std::vector<RectTransform*> items;
  for (int i = 0; i < 3; ++i) {
    auto* rt = UI::CreateObject("Item", col)->GetComponent<RectTransform>();
    rt->sizeDelta = {50, 40};
    items.push_back(rt);
  }
  UI::CreateObject("Hidden", col)->SetActive(false);  // skipped

  GameObject* row = UI::CreateObject("Row", canvas->gameObject());
  row->GetComponent<RectTransform>()->Place({0, 0}, {400, 100});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->spacing = 10;
  // Left-aligned across and centred in height: (100 - 30) / 2 puts a cell's lower edge at 35.
  h->childAlignment = {0, 0.5f};
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 2; ++i) {
    auto* rt = UI::CreateObject("Cell", row)->GetComponent<RectTransform>();
    rt->sizeDelta = {60, 30};
    cells.push_back(rt);
  }

  GameObject* grid = UI::CreateObject("Grid", canvas->gameObject());
  grid->GetComponent<RectTransform>()->Place({1, 0}, {250, 300});
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->cellSpacing = {10, 10};
  std::vector<RectTransform*> tiles;
  for (int i = 0; i < 5; ++i) tiles.push_back(UI::CreateObject("Tile", grid)->GetComponent<RectTransform>());
  ui.Layout();

  for (int i = 0; i < 3; ++i) {
    const UIRect& r = items[i]->rect();
    EXPECT_FLOAT_EQ(r.xMin, 10);
    EXPECT_FLOAT_EQ(r.xMax, 290);  // width controlled by the group
    // The step is the height 40 plus the spacing 5, so the second item's top is at 1000 - 20 - 45
    // = 935.
    EXPECT_FLOAT_EQ(r.yMax, 1000 - 20 - i * 45.0f);
    EXPECT_FLOAT_EQ(r.height(), 40);
  }
  EXPECT_FLOAT_EQ(cells[0]->rect().xMin, 0);
  EXPECT_FLOAT_EQ(cells[1]->rect().xMin, 70);
  EXPECT_FLOAT_EQ(cells[1]->rect().yMin, 35);  // centred in the 100-high row
  // 250 wide fits two 100 cells with 10 spacing: rows of two.
  EXPECT_FLOAT_EQ(tiles[1]->rect().xMin, 750 + 110);
  // A third tile would need 320 units of the 250, so it wraps to the left edge of the grid, which
  // is at 1000 - 250 = 750.
  EXPECT_FLOAT_EQ(tiles[2]->rect().xMin, 750);
  EXPECT_FLOAT_EQ(tiles[2]->rect().yMax, 300 - 60);
  // The fifth tile is two rows down, and each row takes 50 plus 10, so its top is at 180.
  EXPECT_FLOAT_EQ(tiles[4]->rect().yMax, 300 - 120);
}

}  // namespace
}  // namespace qorm
