// Draws a menu through the offscreen GL driver and checks the picture.
#include <gtest/gtest.h>

#ifdef QORM_UI_TEST_HAS_PLATFORM
#include <epoxy/gl.h>

#include <cmath>
#include <filesystem>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/ui/UI.h"

namespace qorm {
namespace {

// A copy of the framebuffer, four bytes per pixel, that the checks can sample with the same
// top-left origin as screenRect.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // bottom row first, as GL reads it
  // Flips the row, since the buffer starts at the bottom: in a picture 720 high, yTop 0 reads row
  // 719. There is no range check, so x and yTop must lie inside the picture.
  glm::ivec4 At(int x, int yTop) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(h - 1 - yTop) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Copies from the framebuffer that is current, so it has to follow Draw directly, with the
// window's context still bound.
Picture Read(int w, int h) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  // Rows must follow each other without padding, because At computes its index from the width
  // alone. Setting 1 makes this independent of the pack state left by earlier code.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  return p;
}

// Bright pixels (text is near-white) inside a window-pixel rect.
int BrightPixels(const Picture& p, const UIRect& r) {
  int n = 0;
  // The rect is clamped to the picture, which keeps At in range for widgets that stick out. A rect
  // wholly outside counts as 0.
  for (int y = std::max(0, static_cast<int>(r.yMin)); y < std::min(p.h, static_cast<int>(r.yMax)); ++y)
    for (int x = std::max(0, static_cast<int>(r.xMin)); x < std::min(p.w, static_cast<int>(r.xMax)); ++x) {
      glm::ivec4 c = p.At(x, y);
      // All three channels must pass, so the orange 0xFF7A3D fails on green and the button's face
      // does not count as text. The lowest sky row of the backdrop is about (201, 227, 249) and
      // would pass, so count inside rects that lie on the panel.
      if (c.r > 200 && c.g > 200 && c.b > 200) ++n;
    }
  return n;
}

// A backdrop standing in for the 3D scene: sky over a warm ground.
std::shared_ptr<UITexture> Backdrop() {
  // The colour changes from row to row but not across, so four columns are enough and stretching
  // the texture sideways shows nothing.
  const int w = 4, h = 64;
  std::vector<uint8_t> px(w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Runs from exactly 0 in the first row to 1 in the last, which is why it divides by h - 1.
      // The first row is the sky and has to appear at the top of the window, or the panel corner
      // check in CheckMenu would meet brown ground.
      float t = y / float(h - 1);
      // Rows 0 to 37 are sky and 38 to 63 ground, with a hard step between them. Each branch
      // rescales t to 0..1 for its own gradient.
      glm::vec3 c = t < 0.6f ? glm::mix(glm::vec3(0.35f, 0.6f, 0.95f), glm::vec3(0.8f, 0.9f, 0.98f), t / 0.6f)
                             : glm::mix(glm::vec3(0.62f, 0.55f, 0.42f), glm::vec3(0.45f, 0.4f, 0.3f), (t - 0.6f) / 0.4f);
      uint8_t* o = &px[(y * w + x) * 4];
      o[0] = uint8_t(c.r * 255);
      o[1] = uint8_t(c.g * 255);
      o[2] = uint8_t(c.b * 255);
      o[3] = 255;
    }
  return UITexture::FromRGBA(w, h, px);
}

// The widgets CheckMenu looks at again after drawing. They are plain pointers that nobody here
// deletes, used while the scene they were built in is alive.
struct Menu {
  RichLabel* ru;
  RichLabel* en;
  BasicLabel* cn;
  RichLabel* mixed;
  Button* button;
};

// Builds the whole menu below the canvas, backdrop first and panel second, since the checks expect
// the panel painted over the sky. Sizes and offsets are in canvas units, which equal pixels when
// the window is 1280x720.
Menu BuildMenu(Canvas* canvas) {
  GameObject* root = canvas->gameObject();
  GameObject* bg = UI::CreateObject("Backdrop", root);
  bg->GetComponent<RectTransform>()->Stretch();
  auto* bgImg = bg->AddComponent<Image>();
  bgImg->sprite = Backdrop();
  bgImg->raycastTarget = false;

  // Colours are written red, green, blue, alpha. Alpha 0xE8 is about 0.91, so some sky shines
  // through: blue becomes roughly 0.91 * 43 + 0.09 * 243 = 61, still under the limit of 80 that
  // CheckMenu sets.
  Image* panel = UI::CreatePanel(root, "Panel", UI::Hex(0x161C2BE8), 36);
  panel->rectTransform()->Place({0.5f, 0.5f}, {900, 670});
  GameObject* p = panel->gameObject();
  // Accent strip along the top.
  Image* strip = UI::CreatePanel(p, "Accent", UI::Hex(0xFF7A3DFF), 6);
  strip->shadow.enabled = false;
  strip->rectTransform()->Place({0.5f, 1}, {160, 12}, {0, -22});

  Menu m{};
  // The bold tags must not turn into glyphs: CheckMenu expects ten, one for each letter of the
  // word.
  m.ru = UI::CreateLabel(p, "RU", "<b>Разрушение</b>", 64);
  m.ru->rectTransform()->Place({0.5f, 1}, {820, 90}, {0, -50});
  m.ru->alignment = HAlign::Center;
  m.ru->verticalAlignment = VAlign::Middle;

  m.en = UI::CreateLabel(p, "EN", "Destruction", 56);
  m.en->rectTransform()->Place({0.5f, 1}, {820, 80}, {0, -150});
  m.en->alignment = HAlign::Center;
  m.en->verticalAlignment = VAlign::Middle;
  m.en->outline.width = 2;

  m.cn = UI::CreateBasicLabel(p, "CN", "破坏", 40);
  m.cn->rectTransform()->Place({0.5f, 1}, {820, 90}, {0, -240});
  m.cn->alignment = HAlign::Center;
  m.cn->verticalAlignment = VAlign::Middle;
  // Best fit replaces the size of 40 given above and may go up to 72. The box of 820 by 90 has
  // room for two ideographs at that size, and CheckMenu relies on it.
  m.cn->bestFit = true;
  m.cn->bestFitMaxSize = 72;

  m.mixed = UI::CreateLabel(p, "Mixed", "Stars <color=#FFD24A>★ 3</color> · Звёзды · <size=120%>星星</size>", 34);
  m.mixed->rectTransform()->Place({0.5f, 1}, {820, 60}, {0, -340});
  m.mixed->alignment = HAlign::Center;
  m.mixed->verticalAlignment = VAlign::Middle;
  // Its red value 0xC9 is 201, just over the 200 that BrightPixels asks for. A slightly darker
  // colour would make this label count as missing.
  m.mixed->color = UI::Hex(0xC9D3E8FF);

  // Progress ring and bar.
  GameObject* ringObj = UI::CreateObject("Ring", p);
  ringObj->GetComponent<RectTransform>()->Place({0, 0}, {120, 120}, {60, 150});
  auto* ringBack = ringObj->AddComponent<Image>();
  ringBack->color = UI::Hex(0xFFFFFF22);
  // Half of the 120-unit side, which turns the square into a circle; the border of 14 then forms
  // the ring.
  ringBack->cornerRadius = 60;
  ringBack->borderWidth = 14;
  GameObject* ringFill = UI::CreateObject("Fill", ringObj);
  ringFill->GetComponent<RectTransform>()->Stretch();
  auto* ring = ringFill->AddComponent<Image>();
  ring->color = UI::Hex(0x4CD964FF);
  ring->cornerRadius = 60;
  ring->fillMethod = Image::FillMethod::Radial360;
  // Keep this in step with the text of the percentage label below.
  ring->fillAmount = 0.68f;
  ring->raycastTarget = false;
  GameObject* hole = UI::CreateObject("Hole", ringObj);
  // An inset of 14 matches the ring's border and leaves a square of 92, so a radius of 46 makes it
  // round. It covers the middle of the filled disc and leaves a ring visible.
  hole->GetComponent<RectTransform>()->Stretch(14);
  auto* holeImg = hole->AddComponent<Image>();
  // Same colour as the panel but fully opaque, because the green fill underneath would shine
  // through the panel's own alpha.
  holeImg->color = UI::Hex(0x161C2BFF);
  holeImg->cornerRadius = 46;
  RichLabel* pct = UI::CreateLabel(ringObj, "Pct", "<b>68%</b>", 30);
  pct->rectTransform()->Stretch();
  pct->alignment = HAlign::Center;
  pct->verticalAlignment = VAlign::Middle;

  Slider* slider = UI::CreateSlider(p, "Volume", 0, 1, 0.6f);
  slider->rectTransform()->Place({0, 0}, {420, 36}, {230, 190});
  Toggle* toggle = UI::CreateToggle(p, "Sound");
  toggle->rectTransform()->Place({1, 0}, {64, 64}, {-60, 178});
  toggle->SetIsOnWithoutNotify(true);

  m.button = UI::CreateButton(p, "Play", "开始 · Play", UI::Hex(0xFF7A3DFF));
  m.button->rectTransform()->Place({0.5f, 0}, {420, 100}, {0, 40});
  return m;
}

// Returns null when no window or context can be made, with the reason in error. Callers then skip
// their test, so a machine without GL does not fail the suite.
std::unique_ptr<Window> OpenWindow(int w, int h, bool gles, std::string& error) {
  WindowOptions opts;
  opts.width = w;
  opts.height = h;
  opts.gles = gles;
  opts.vsync = false;
  return Window::Create(opts, &error);
}

// Draws the menu once with desktop GL or GLES and checks the pixels. Skips and fatal checks return
// from this function alone, so a test calling it should do nothing afterwards that depends on
// them.
void CheckMenu(bool gles, const char* file) {
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's shader compiler keeps a few allocations for the life of the process.
  __lsan::ScopedDisabler mesaKeepsSome;
#endif
  std::string error;
  auto window = OpenWindow(1280, 720, gles, error);
  if (!window) GTEST_SKIP() << "no GL context: " << error;

  // Declared after the window and therefore destroyed before it, so the UI goes away while the GL
  // context still exists.
  Scene scene;
  UISystem& ui = UISystem::Install(scene, window.get());
  // Must agree with the kind of context opened above and be set before the first Draw.
  ui.SetGles(gles);
  Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1280, 720}, 0.5f);
  Menu m = BuildMenu(canvas);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Uses the size the window really has, which Read then uses too, instead of the requested
  // 1280x720.
  ui.Draw(window->width(), window->height());
  ASSERT_GT(ui.lastDrawCalls(), 0);
  EXPECT_LE(ui.lastDrawCalls(), 3);  // backdrop texture, then glyphs and shapes together
  Picture pic = Read(window->width(), window->height());

  struct Check {
    const char* name;
    TextGraphic* label;
  } checks[] = {{"ru", m.ru}, {"en", m.en}, {"cn", m.cn}, {"mixed", m.mixed}};
  for (const auto& c : checks) {
    UIRect r = c.label->rectTransform()->screenRect();
    int bright = BrightPixels(pic, r);
    EXPECT_GT(bright, 150) << c.name;
    EXPECT_FALSE(c.label->layout().glyphs.empty()) << c.name;
  }
  EXPECT_EQ(m.ru->layout().glyphs.size(), 10u);
  EXPECT_EQ(m.cn->layout().glyphs.size(), 2u);
  EXPECT_EQ(m.cn->resolvedFontSize(), 72.0f);
  // The button: its orange face and its white label.
  UIRect b = m.button->rectTransform()->screenRect();
  // Twelve pixels in from the left edge at half height: clear of the rounded corners and of the
  // centred label, so this samples the bare face.
  glm::ivec4 face = pic.At(static_cast<int>(b.xMin + 12), static_cast<int>((b.yMin + b.yMax) / 2));
  EXPECT_GT(face.r, 200);
  EXPECT_LT(face.b, 120);
  EXPECT_GT(BrightPixels(pic, b), 150);
  // Panel corners are rounded: the very corner shows the sky backdrop, a little inside is panel.
  UIRect panel = m.ru->gameObject()->transform().parent()->gameObject()->GetComponent<RectTransform>()->screenRect();
  // With a corner radius of 36, the point (2, 2) is about 48 from the arc's centre at (36, 36) and
  // so outside the panel. The point at (40, 40) is past the arc and inside.
  glm::ivec4 corner = pic.At(static_cast<int>(panel.xMin) + 2, static_cast<int>(panel.yMin) + 2);
  glm::ivec4 inside = pic.At(static_cast<int>(panel.xMin) + 40, static_cast<int>(panel.yMin) + 40);
  EXPECT_GT(corner.b, 180);
  EXPECT_LT(inside.b, 80);

  std::filesystem::create_directories(QORM_TEST_OUT);
  EXPECT_TRUE(window->SaveScreenshot(std::string(QORM_TEST_OUT) + "/" + file));
}

TEST(UIRender, MenuInThreeLanguagesDrawsEveryLabel) { CheckMenu(false, "ui_menu.png"); }
TEST(UIRender, SameMenuThroughGlslEs) { CheckMenu(true, "ui_menu_gles.png"); }

// Which face a character must come from: the game's Latin and Cyrillic font, or its Chinese one.
const char* ExpectedFamily(uint32_t cp) { return IsBreakAnywhere(cp) ? "WenQuanYi Micro Hei" : "DejaVu Sans"; }

// Pearson correlation of two equally long samples (1 when one is a brighter copy of the other).
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  // Reads b at the indices of a, so b must not be shorter. The mean is removed next, which makes
  // the result ignore brightness and contrast and compare shape alone.
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size(), mb /= b.size();
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // A flat sample has no variance and yields 0 instead of a division by zero. Empty input ends
  // here too, so a glyph that was not drawn fails its check.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

TEST(UIRender, ChineseCyrillicAndLatinInOneLabelEachDrawTheirOwnGlyphs) {
  std::string error;
  auto window = OpenWindow(1280, 360, false, error);
  if (!window) GTEST_SKIP() << "no GL context: " << error;
  Scene scene;
  UISystem& ui = UISystem::Install(scene, window.get());
  Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1280, 360}, 0);  // one canvas unit per pixel
  const std::string text = "Сохранено · Saved · 已保存，完成！";
  BasicLabel* label = UI::CreateBasicLabel(canvas->gameObject(), "Mixed", text, 64);
  // Leaves just the glyph bitmaps in the picture, as the comparison and the stray-pixel count
  // below expect.
  label->textShadow.enabled = false;
  label->wrap = false;
  label->verticalAlignment = VAlign::Middle;
  label->rectTransform()->Place({0, 0.5f}, {1200, 140}, {40, 0});
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ui.Draw(window->width(), window->height());
  const Picture pic = Read(window->width(), window->height());

  std::vector<uint32_t> cps;
  DecodeUtf8(text, cps);
  std::vector<uint32_t> drawn;
  for (uint32_t cp : cps)
    if (cp != ' ') drawn.push_back(cp);
  const TextLayout& layout = label->layout();
  // Fatal, because the loop below pairs glyph i with character i. Spaces produce no glyph and were
  // left out above, so 23 of the 27 characters remain.
  ASSERT_EQ(layout.glyphs.size(), drawn.size()) << "every character has a glyph";
  ASSERT_EQ(layout.lines, 1);
  // Where Populate puts each glyph: the pen on whole pixels, the bitmap at its bearing.
  const UIRect rect = label->rectTransform()->screenRect();  // top-left origin
  // Marks the pixels that belong to some glyph's bitmap, in top-left order like At, for the stray
  // count at the end.
  std::vector<uint8_t> covered(static_cast<size_t>(pic.w) * pic.h, 0);
  for (size_t i = 0; i < drawn.size(); ++i) {
    const LayoutGlyph& g = layout.glyphs[i];
    const std::string what = "glyph " + std::to_string(i) + " U+" + std::to_string(drawn[i]);
    EXPECT_EQ(Font::FaceFamily(g.glyph), ExpectedFamily(drawn[i])) << what;
    // Bitmaps are kept per whole pixel size, so the laid-out size is rounded to look up the one
    // that was drawn.
    const AtlasGlyph& ag = g.font->Glyph(g.glyph, static_cast<int>(std::lround(g.size)));
    ASSERT_FALSE(ag.empty) << what;
    const int penX = static_cast<int>(std::round(rect.xMin + g.x));
    const int penY = static_cast<int>(std::round(rect.yMin + g.y));  // baseline, from the top
    // The bitmap's top bearing counts upwards from the baseline, whereas picture rows count
    // downwards, hence the subtraction.
    const int left = penX + ag.left, top = penY - ag.top;
    const AtlasPage& page = GlyphAtlas::Get().pages()[ag.page];
    std::vector<double> want, got;
    for (int y = 0; y < ag.h; ++y)
      for (int x = 0; x < ag.w; ++x) {
        // The page is one shared bitmap, so the row stride is the page size and not the glyph's
        // width.
        want.push_back(page.pixels[static_cast<size_t>(ag.y + y) * AtlasPage::kSize + ag.x + x]);
        got.push_back(pic.At(left + x, top + y).g);
        covered[static_cast<size_t>(top + y) * pic.w + left + x] = 1;
      }
    // The picture holds this glyph's own bitmap, upright, at its place on the shared baseline.
    EXPECT_GT(Correlation(want, got), 0.95) << what;
  }
  // Nothing drawn anywhere else: no stray quads, no boxes for missing characters.
  int stray = 0;
  // Every pixel outside the marked boxes must stay near the black clear colour; values up to 40
  // are tolerated.
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x)
      if (!covered[static_cast<size_t>(y) * pic.w + x] && pic.At(x, y).g > 40) ++stray;
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(Font::Default()->missingGlyphs(), 0);
  std::filesystem::create_directories(QORM_TEST_OUT);
  EXPECT_TRUE(window->SaveScreenshot(std::string(QORM_TEST_OUT) + "/ui_three_scripts.png"));
}

}  // namespace
}  // namespace qorm
#endif
