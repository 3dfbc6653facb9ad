/*
 * Opens an SDL window with an OpenGL context, checks that the driver gave the kind and version
 * asked for, and tears everything down again at the end. Create either returns a finished Window
 * or cleans up after itself and returns null with a reason. It announces the new context to the gl
 * layer, and the destructor withdraws it, so code holding GPU names can tell one context from the
 * next. The drawable size kept here sets how much of the back buffer a screenshot reads.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/gl/GlContext.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace qorm {

namespace {
Window* g_current = nullptr;

// Logs first because the text is moved out afterwards; error may be null.
bool Fail(std::string* error, std::string text) {
  Log::Error("Window: ", text);
  if (error) *error = std::move(text);
  return false;
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Fail(error, std::string("cannot start SDL video: ") + SDL_GetError());
    return nullptr;
  }
  // SDL keeps these attributes process-wide and reads them when the window and context are made.
  // Leftovers from an earlier window are cleared, and the new set must come before
  // SDL_CreateWindow.
  SDL_GL_ResetAttributes();
  if (options.gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           options.width, options.height, flags);
  if (!sdlWindow) {
    Fail(error, std::string("cannot open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
  if (!context) {
    // The message takes SDL_GetError before the cleanup calls, which could replace it. SDL counts
    // subsystem starts, so each failing path pays back its own.
    Fail(error, std::string("cannot create a ") + (options.gles ? "GL ES 3.0" : "GL 3.3 core") +
                    " context: " + SDL_GetError());
    SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_MakeCurrent(sdlWindow, context);
  const bool es = !epoxy_is_desktop_gl();
  const int version = epoxy_gl_version();
  // epoxy reports major times ten plus minor and needs a current context for it. A desktop 3.2
  // context gives 32 and is turned down here, while ES 3.0 gives 30 and passes.
  if (es != options.gles || version < 30 || (!es && version < 33)) {
    Fail(error, "the GL context is version " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                    (es ? " ES" : "") + ", too old or the wrong kind");
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  std::unique_ptr<Window> w(new Window());
  w->window_ = sdlWindow;
  w->context_ = context;
  w->gles_ = es;
  SDL_GL_GetDrawableSize(sdlWindow, &w->width_, &w->height_);
  SDL_GetWindowSize(sdlWindow, &w->pointW_, &w->pointH_);
  // Keeps the sizes positive when SDL reports none yet, provided the requested ones are.
  if (w->width_ <= 0 || w->height_ <= 0) {
    w->width_ = options.width;
    w->height_ = options.height;
  }
  if (w->pointW_ <= 0 || w->pointH_ <= 0) {
    w->pointW_ = w->width_;
    w->pointH_ = w->height_;
  }
  // Published only after the last step that can fail, so Current never points at a half-made
  // window.
  g_current = w.get();
  gl::OnContextCreated(es);
  Log::Info("Window: ", w->width_, "x", w->height_, " ", reinterpret_cast<const char*>(glGetString(GL_VERSION)), " (",
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ")");
  return w;
}

Window* Window::Current() { return g_current; }

Window::~Window() {
  // The generation drops to 0 while the context still exists; anything checking it from here on
  // sees no live context.
  if (g_current == this) g_current = nullptr;
  gl::OnContextDestroyed();
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)); }

void Window::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void Window::HandleResize(int w, int h) {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &dw, &dh);
  // At 800x600 points on a display with twice the pixels, the drawable is 1600x1200. If SDL
  // reports no drawable size, the point size stands in for it.
  width_ = dw > 0 ? dw : w;
  height_ = dh > 0 ? dh : h;
  pointW_ = w > 0 ? w : width_;
  pointH_ = h > 0 ? h : height_;
}

void Window::RequestSize(int w, int h) {
  if (w > 0 && h > 0) SDL_SetWindowSize(static_cast<SDL_Window*>(window_), w, h);
}

bool Window::SaveScreenshot(const std::string& path) {
  if (width_ <= 0 || height_ <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (!gles_) glReadBuffer(GL_BACK);
  // Rows must land tightly packed in the buffer. With an alignment of 8 left set elsewhere, a 3
  // pixel row of 12 bytes would be padded to 16 and overrun it.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl::FlipRows(pixels.data(), width_, height_);
  return WritePng(path, width_, height_, pixels.data());
}

bool WritePng(const std::string& path, int width, int height, const unsigned char* rgba) {
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
    Log::Error("Screenshot: cannot write ", path);
    return false;
  }
  return true;
}

}  // namespace qorm
