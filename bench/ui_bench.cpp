// UI: text with a cold glyph atlas, and layout plus hit testing of a large widget tree.
#include <cstdlib>
#include <memory>

#include "bench/Bench.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIDraw.h"

#if __has_include("engine/platform/Window.h") && defined(QORM_HAS_PLATFORM)
#include <epoxy/gl.h>

#include "engine/platform/Window.h"
#define QORM_UI_BENCH_GL 1
#endif

namespace {

using namespace qorm;

// 200 labels of Russian, English and Chinese at a few sizes, as a busy menu would have.
GameObject* BuildLabels(Scene& scene) {
  static const char* kCjk[] = {"破坏", "建筑", "关卡", "星星", "武器", "炸弹", "导弹", "设置", "商店", "金币",
                               "地图", "编辑", "保存", "加载", "继续", "暂停", "返回", "开始", "胜利", "奖励"};
  static const char* kRu[] = {"Разрушение", "Уровень", "Звёзды", "Оружие", "Бомба", "Ракета", "Настройки", "Магазин"};
  static const char* kEn[] = {"Destruction", "Level", "Stars", "Weapons", "Bomb", "Missile", "Settings", "Shop"};
  Canvas* canvas = UI::CreateCanvas(scene, "Canvas", {1920, 1080}, 0.5f);
  for (int i = 0; i < 200; ++i) {
    std::string text = std::string(kRu[i % 8]) + " " + std::to_string(i) + " · " + kEn[(i / 3) % 8] + " · " +
                       kCjk[i % 20] + kCjk[(i * 7 + 3) % 20];
    RichLabel* l = UI::CreateLabel(canvas->gameObject(), "L", i % 5 == 0 ? "<b>" + text + "</b>" : text,
                                   static_cast<float>(24 + (i % 4) * 8));
    l->rectTransform()->Place({0, 1}, {460, 60}, {10 + (i % 4) * 470.0f, -10 - (i / 4) * 21.0f});
    l->outline.width = i % 3 == 0 ? 2.0f : 0.0f;
  }
  return canvas->gameObject();
}

bench::Result TextCjkAtlas() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  bench::Result r;
  std::vector<double> later;
#ifdef QORM_UI_BENCH_GL
  WindowOptions opts;
  opts.vsync = false;
  std::string error;
  std::unique_ptr<Window> window = Window::Create(opts, &error);
 r.notes["gl"] = window ? "first/later_frame_ms: engine CPU work; *_gl_ms add GL upload and llvmpipe draw" : "no GL: CPU side only (" + error + ")";
#else
  void* window = nullptr;
  r.notes["gl"] = "no platform library: CPU side only";
#endif
  // One system for all runs: shader compilation is start-up work, not the first text frame.
  Scene scene;
  UISystem& ui = UISystem::Install(scene, nullptr);
  ui.SetScreenSize(1920, 1080);
#ifdef QORM_UI_BENCH_GL
  if (window) ui.Draw(1920, 1080);
#endif
  std::vector<double> firstGl, laterGl;
  for (int run = 0; run < 7; ++run) {
    GameObject* canvas = BuildLabels(scene);
    ResetGlyphCaches();  // cold atlas: every glyph is rasterised in the timed frame
    // Engine side of a frame: layout, glyph rasterisation into the atlas, batch building.
    r.samplesMs.push_back(bench::TimeMs([&] { ui.BuildDrawList(); }));
    for (int i = 0; i < 10; ++i) later.push_back(bench::TimeMs([&] { ui.BuildDrawList(); }));
#ifdef QORM_UI_BENCH_GL
    if (window) {
      // The GL side on this machine's software rasteriser (llvmpipe runs vertex work inside the
      // draw call): the first draw uploads the atlas page. Earlier GPU work is finished untimed.
      glFinish();
      firstGl.push_back(r.samplesMs.back() + bench::TimeMs([&] { ui.Draw(1920, 1080); }));
      for (int i = 0; i < 3; ++i) {
        glFinish();
        laterGl.push_back(bench::TimeMs([&] { ui.Draw(1920, 1080); }));
      }
    }
#endif
    r.extra["glyphs"] = static_cast<double>(GlyphAtlas::Get().glyphCount());
    r.extra["atlas_pages"] = static_cast<double>(GlyphAtlas::Get().pages().size());
    r.extra["quads"] = static_cast<double>(ui.lastQuadCount());
    r.extra["draw_calls"] = ui.lastDrawCalls();
    scene.DestroyImmediate(canvas);
  }
  if (!firstGl.empty()) {
    r.extra["first_frame_gl_ms"] = bench::Median(firstGl);
    r.extra["later_frame_gl_ms"] = bench::Median(laterGl);
  }
  r.extra["first_frame_ms"] = bench::Median(r.samplesMs);
  r.extra["later_frame_ms"] = bench::Median(later);
  return r;
}
QORM_BENCH_CASE("text_cjk_atlas", TextCjkAtlas);

bench::Result UiLayout500() {
  auto scene = std::make_unique<Scene>();
  UISystem* ui = nullptr;
  std::vector<glm::vec2> probes;
  auto setup = [&] {
    if (ui) return;
    ui = &UISystem::Install(*scene, nullptr);
    ui->SetScreenSize(1080, 2400);
    Canvas* canvas = UI::CreateCanvas(*scene, "Canvas", {1080, 1920}, 0.5f);
    // 50 panels, each with a group of 9 widgets: 500 in all.
    for (int p = 0; p < 50; ++p) {
      Image* panel = UI::CreatePanel(canvas->gameObject(), "Panel", {0.1f, 0.1f, 0.2f, 0.9f});
      panel->rectTransform()->Place({0, 1}, {200, 180}, {10 + (p % 5) * 212.0f, -10 - (p / 5) * 190.0f});
      auto* group = panel->gameObject()->AddComponent<GridLayoutGroup>();
      group->cellSize = {60, 50};
      group->cellSpacing = {5, 5};
      group->padding = {5, 5, 5, 5};
      for (int i = 0; i < 9; ++i) {
        if (i % 3 == 0) {
          UI::CreateButton(panel->gameObject(), "B", "");
        } else if (i % 3 == 1) {
          UI::CreatePanel(panel->gameObject(), "I", {1, 1, 1, 0.2f}, 8);
        } else {
          UI::CreateToggle(panel->gameObject(), "T");
        }
      }
    }
    for (int i = 0; i < 16; ++i) probes.push_back({37.0f + i * 61.0f, 50.0f + i * 140.0f});
  };
  int hits = 0;
  bench::Result r = bench::Repeat(200, setup, [&] {
    ui->Layout();
    for (const glm::vec2& p : probes) hits += ui->HandlerAt(p) != nullptr;
  });
  r.extra["widgets"] = 500;
  r.extra["hits_per_frame"] = hits / 200.0;
  return r;
}
QORM_BENCH_CASE("ui_layout_500", UiLayout500);

}  // namespace
