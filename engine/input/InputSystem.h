#pragma once
// InputSystem: the frame's first step (order -100). In BeginFrame it
//  1. clears last frame's per-frame device state (Down/Up flags, mouse delta, scroll, touch ages),
//  2. applies injected events (Input::Inject*), then polls SDL (SDL_PollEvent), handing every
//     raw SDL event to the listeners before applying it to the devices,
//  3. runs the enabled action maps' callbacks for everything that changed, in event order.
// A quit event (SDL_QUIT) sets quitRequested().
// Threading: main thread only (SDL's event thread).
#include <functional>
#include <string>
#include <vector>

#include <SDL_events.h>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputActions.h"

namespace qorm {

class InputSystem : public FrameSystem {
 public:
  static constexpr int kOrder = -100;

  // Adds the input system to the scene (once; later calls return the same one). It lives as long
  // as the scene and resets the device state when installed.
  static InputSystem* Install(Scene& scene);
  // The installed system of the current scene, or null.
  static InputSystem* Instance();

  using Listener = std::function<void(const SDL_Event&)>;
  static int AddEventListener(Listener fn);
  static void RemoveEventListener(int id);

  // Keys by their SDL names ("Space", "Escape", "F", "1", "Left Shift"); Key::None when unknown.
  static Key KeyFromName(const std::string& sdlName);
  static std::string KeyName(Key key);

  // Device events as the platform delivers them (scenario scripts): they are queued as SDL
  // events, so they take the same road as a real keyboard and mouse (window points to pixels,
  // "a keyboard exists", action maps and direct queries, the UI's pointer). Positions are screen
  // pixels, origin top-left. Without SDL's event queue they fall back to Input::Inject*.
  static void PostKey(Key key, bool down);
  static void PostMouseMove(glm::vec2 pixel, glm::vec2 deltaPixels = {0, 0});
  static void PostMouseButton(int button, bool down);
  // A window resize as SDL reports it (size in points), for runs without a window.
  static void PostWindowResize(int width, int height);

  static bool quitRequested();
  // Asks the application to end, as closing its window does (quit buttons, the SDK's exit).
  static void RequestQuit();
  static void ClearQuitRequest();

  void BeginFrame() override;

  InputSystem();
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;

 private:
  void PollSdl();
  bool ownsSdlEvents_ = false;
  bool ownsSdlPads_ = false;
};

}  // namespace qorm
