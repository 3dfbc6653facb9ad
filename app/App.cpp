/*
 * Runs one session of the program, from parsed options to exit status. RunApp opens the settings
 * store and, if needed, a window, installs the compiled-in systems into a Scene, passes them the
 * screen size and lets GameSetup fill the scene. The loop then advances the scene until a limit, a
 * finished scenario, a quit request or a signal ends it; the last frame may go to a screenshot and
 * the end state to a report. Store and window are created before the scene's block, so they
 * outlive the scene.
 */
#include "app/App.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/GameSetup.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#if QORM_HAS_PREFS
#include "engine/prefs/Prefs.h"
#endif
#if QORM_HAS_PLATFORM
#include "engine/platform/Window.h"
#endif
#if QORM_HAS_INPUT
#include "engine/input/InputSystem.h"
#endif
#if QORM_HAS_PHYSICS
#include "engine/physics/Physics.h"
#endif
#if QORM_HAS_AUDIO
#include "engine/audio/Audio.h"
#endif
#if QORM_HAS_RENDER
#include "engine/render/RenderSystem.h"
#endif
#if QORM_HAS_UI
#include "engine/ui/UI.h"
#endif
#if QORM_HAS_RENDER
#include "engine/render/Camera.h"
#endif

namespace qorm {
namespace {
// Written by the signal handler and polled by the frame loop; volatile sig_atomic_t is a type the
// language lets a handler write. Setting a flag lets the current frame finish, so the report and
// the destructors still run.
volatile std::sig_atomic_t g_interrupted = 0;
void OnSignal(int) { g_interrupted = 1; }
}  // namespace

int RunApp(const AppOptions& o) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Seeds the generator before anything is built. A scenario seeds it again with its own seed in
  // GameSetup::Build.
  Random::InitState(o.seed);
  const auto started = std::chrono::steady_clock::now();

#if QORM_HAS_PREFS
  std::unique_ptr<PrefsStore> store = PrefsStore::Open(PrefsStore::DefaultPath(o.profile));
  Prefs::SetCurrent(store.get());
#endif

  // Rendering needs a GL context: headless runs get one only to take a screenshot, offscreen.
  const bool wantWindow = !o.headless || !o.screenshot.empty();
#if QORM_HAS_PLATFORM
  std::unique_ptr<Window> window;
  if (wantWindow) {
    // Must be set before the window is created to have an effect. A driver already chosen in the
    // environment is kept.
    if (o.headless && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.gles = o.gles;
    // A headless run should not wait for a display's refresh.
    wo.vsync = !o.headless;
    std::string error;
    window = Window::Create(wo, &error);
    if (!window) {
      std::fprintf(stderr, "qorm: cannot open a window: %s\n", error.c_str());
      return 1;
    }
  }
  // Stays null when no window was wanted; the code below tests it to tell the two cases apart.
  Window* win = window.get();
#else
  (void)wantWindow;
  void* win = nullptr;
#endif

  int status = 0;
  {
    // The inner block ends the scene's life before the window and the store go, while status
    // survives for the return.
    Scene scene;
#if QORM_HAS_INPUT
    InputSystem::Install(scene);
#endif
#if QORM_HAS_PHYSICS
    PhysicsWorld::Install(scene);
#endif
#if QORM_HAS_AUDIO
    AudioSystem::Install(scene);
#endif
#if QORM_HAS_RENDER
    auto render = RenderSystem::Install(scene, win);
#endif
#if QORM_HAS_UI
    UISystem& ui = UISystem::Install(scene, win);
#endif
#if QORM_HAS_PREFS
    auto prefsSystem = PrefsSystem::Install(scene, *store);
#endif
    // Everything that maps pixels (pointer, fingers, aiming, UI, renderer) hears of the screen's
    // size at start and of every resize in the frame the event arrives, before the UI lays out.
    auto applyScreenSize = [&](int w, int h, int pointW, int pointH) {
#if QORM_HAS_INPUT
      Input::SetScreenSize(w, h, pointW, pointH);
#endif
#if QORM_HAS_RENDER
      Camera::SetScreenSize(w, h);
#endif
#if QORM_HAS_UI
      if (!win) ui.SetScreenSize(w, h);
#endif
      (void)w, (void)h, (void)pointW, (void)pointH;
    };
#if QORM_HAS_PLATFORM
    if (win)
      applyScreenSize(win->width(), win->height(), win->pointWidth(), win->pointHeight());
    else
#endif
      applyScreenSize(o.width, o.height, 0, 0);
#if QORM_HAS_INPUT
    const int resizeListener = InputSystem::AddEventListener([&](const SDL_Event& e) {
      if (e.type != SDL_WINDOWEVENT) return;
      // Moving to a display of another density changes the pixels behind the same points.
      const bool display = e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED;
      if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && !display) return;
#if QORM_HAS_PLATFORM
      if (win) {
        // A display change carries a display index in data1, not a size, so the window's present
        // point size is applied again.
        if (display)
          win->HandleResize(win->pointWidth(), win->pointHeight());
        else
          win->HandleResize(e.window.data1, e.window.data2);
        applyScreenSize(win->width(), win->height(), win->pointWidth(), win->pointHeight());
        return;
      }
#endif
      if (!display) applyScreenSize(e.window.data1, e.window.data2, 0, 0);
    });
    // Takes the listener out on each way out of the block, including the early return below. The
    // listener captures locals by reference and must not outlive them.
    struct ListenerGuard {
      int id;
      ~ListenerGuard() { InputSystem::RemoveEventListener(id); }
    } resizeGuard{resizeListener};
#endif
    (void)win;

    GameSetup game(scene, o);
    if (!game.Build()) {
      std::fprintf(stderr, "qorm: %s\n", game.error().c_str());
      return 1;
    }
    Log::Info("Started in ", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
              " ms");

#if QORM_HAS_RENDER
    // A headless run draws only the picture it was asked for: software GL is slow, and only the
    // last frame ends up in the screenshot.
    const bool drawLastOnly = o.headless && render;
    if (drawLastOnly) scene.RemoveSystem(render.get());
#endif
    const double fixedFrame = 1.0 / 60.0;
    long frame = 0;
    // Read after the build, so loading time does not count towards the first frame's dt.
    auto last = std::chrono::steady_clock::now();
    while (!g_interrupted) {
      // Headless frames get a fixed step whatever the machine's speed: 120 frames pass 2 s in
      // total to the scene.
      double dt = fixedFrame;
      if (!o.headless) {
        auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<double>(now - last).count();
        last = now;
      }
      scene.Frame(dt);
      ++frame;
      // Tested after the frame, so even --frames 0 runs one frame. Negative limits mean no limit.
      bool stop = (o.frames >= 0 && frame >= o.frames) || (o.seconds >= 0 && Time::unscaledTimeAsDouble() >= o.seconds) ||
                  game.finished();
#if QORM_HAS_INPUT
      stop = stop || InputSystem::quitRequested();
#endif
#if QORM_HAS_RENDER
      if (stop && drawLastOnly) {
        // This frame's scene.Frame ran without the renderer, so after putting it back the picture
        // has to be drawn by an explicit call.
        scene.AddSystem(render.get(), 100);
        render->Render();
      }
      if (stop && !o.screenshot.empty()) {
        // Taken before Swap, because a GL back buffer's content is undefined after a swap.
        if (!render->Screenshot(o.screenshot)) {
          std::fprintf(stderr, "qorm: could not write the screenshot %s\n", o.screenshot.c_str());
          status = 1;
        }
      }
#endif
#if QORM_HAS_PLATFORM
      if (win) win->Swap();
#endif
      if (stop) break;
    }
    // Written while the scene still exists, and for a failed scenario too.
    if (!o.report.empty() && !game.WriteReport(o.report)) status = 1;
    if (game.failed()) status = 1;
  }
  return status;
}

}  // namespace qorm
