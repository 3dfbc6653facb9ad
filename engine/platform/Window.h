#pragma once
// The platform window and its GL context (SDL2 + libepoxy).
// Desktop gets GL 3.3 core; `gles` asks for GL ES 3.0 (phones, and tests of the ES shader path).
// With SDL_VIDEODRIVER=offscreen SDL makes an EGL context on Mesa with no display at all.
// Headless runs create no Window: callers pass nullptr to the renderer instead.
// Units: pixels (window and drawable sizes). Threading: main thread only (SDL and GL's thread).
#include <memory>
#include <string>

namespace qorm {

struct WindowOptions {
  int width = 1280, height = 720;
  bool headless = false;  // informational: the app does not create a Window when headless
  bool gles = false;
  bool vsync = true;
  std::string title = "Qorm";
};

class Window {
 public:
  // nullptr and a one-line reason in *error (and the log) when the window or context fails.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  // The open window (the game has one), or null: headless runs and tests without a window.
  static Window* Current();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int width() const { return width_; }    // drawable size in pixels
  int height() const { return height_; }
  // The window's size in points, the unit of SDL's mouse coordinates; on HiDPI displays the
  // drawable has more pixels than the window has points.
  int pointWidth() const { return pointW_; }
  int pointHeight() const { return pointH_; }
  void Swap();
  // PNG of the current back buffer (rows flipped upright). False and a log line on failure.
  bool SaveScreenshot(const std::string& path);
  // Called by the app when SDL reports a new size (w, h in points); re-reads the drawable size.
  void HandleResize(int w, int h);
  // Asks the platform for a new size in points; the resize arrives as a window event.
  void RequestSize(int w, int h);
  bool isGles() const { return gles_; }
  void MakeCurrent();

  // Native handles for code that needs them (input, console); opaque to keep SDL out of headers.
  void* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  int width_ = 0, height_ = 0;
  int pointW_ = 0, pointH_ = 0;
  bool gles_ = false;
};

// Writes a tightly packed RGBA8 image (top row first) as PNG. Shared by window and renderer.
bool WritePng(const std::string& path, int width, int height, const unsigned char* rgba);

}  // namespace qorm
