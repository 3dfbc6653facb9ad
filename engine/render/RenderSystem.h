#pragma once
// RenderSystem: the forward GL renderer, a FrameSystem at order 100.
//
// Each frame it draws every enabled camera (ascending depth) into an offscreen target of
// window size x render scale (4x MSAA at quality 1): sky, a sun shadow map (quality 1),
// opaque batches instanced per (mesh, submesh, material), transparent batches far to near,
// particles and lines; then it scales the picture up to the window and calls the overlays
// (the UI) with the window's pixel size. Without a window it only keeps the books.
//
// Overlays draw into the framebuffer bound when they are called (viewport set, depth test,
// culling and blending off); they must not bind framebuffer 0 themselves.
// Units: pixels for targets, metres in the scene. Threading: main thread only (the GL thread).
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Scene.h"

namespace qorm {

class Window;
class GameObject;
class Material;
namespace detail {
class RendererImpl;
}

struct RenderSettings {
  glm::vec3 sunDirection = glm::normalize(glm::vec3(-0.45f, -0.78f, 0.42f));  // the way sunlight travels
  glm::vec3 sunColor{1.0f, 0.95f, 0.86f};
  float sunIntensity = 1.2f;  // a Light component scales this by its own intensity
  glm::vec3 skyTop{0.30f, 0.55f, 0.92f};      // zenith
  glm::vec3 skyHorizon{0.78f, 0.88f, 0.97f};  // horizon and fog
  glm::vec3 groundAmbient{0.58f, 0.54f, 0.48f};  // light bounced up from the ground
  float ambientIntensity = 0.55f;
  float fogDensity = 0.006f;  // per unit beyond fogStart
  float fogStart = 25.0f;
  float shadowDistance = 70.0f;  // shadows reach this far from the camera
  float shadowStrength = 0.78f;  // share of sunlight a shadow removes
  int shadowResolution = 2048;
  float exposure = 1.0f;
};

struct RenderStats {
  int drawCalls = 0;
  int batches = 0;
  int instances = 0;      // mesh instances drawn by cameras
  int shadowCasters = 0;
  int triangles = 0;
  int particles = 0;
  int cameras = 0;
  double cpuMs = 0.0;      // wall time of Render(), waits on the GPU included
  double prepareMs = 0.0;  // culling, batching and instance staging (engine CPU work, no GL)
  double submitMs = 0.0;   // frame start to the last 3D draw call issued (GL driver calls included)
};

class RenderSystem : public FrameSystem {
 public:
  // Creates the renderer and adds it to the scene at order 100. Destroy it before the scene.
  // window may be null (headless): nothing is drawn.
  static std::unique_ptr<RenderSystem> Install(Scene& scene, Window* window);
  // The most recently installed renderer still alive (nullptr when none).
  static RenderSystem* Current();
  ~RenderSystem() override;

  RenderSettings& settings();
  const RenderStats& stats() const;
  Window* window() const;

  // Overlays run after the 3D scene in the order added. Returns an id for RemoveOverlay.
  int AddOverlay(std::function<void(int width, int height)> draw);
  void RemoveOverlay(int id);

  // PNG of the last frame drawn (scene and overlays). False (and a log line) without one.
  bool Screenshot(const std::string& path);
  // Reads the last frame as RGBA8, top row first. False without a frame.
  bool ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height);
  // False once shader or target set-up failed (the 3D pass is then skipped).
  bool healthy() const;

  // Draws one frame now (the scene calls this through its Render phase).
  void Render() override;

 private:
  RenderSystem() = default;
  std::unique_ptr<detail::RendererImpl> impl_;
};

// Static access to the current renderer and the global render options.
class Renderer {
 public:
  static bool Screenshot(const std::string& path);
  // 0 lowered (no shadows, no MSAA, half the particles), 1 normal.
  static void SetQualityLevel(int level);
  static int qualityLevel();
  // Share of the window's resolution the 3D scene is drawn at (0.25..1).
  static void SetRenderScale(float scale);
  static float renderScale();
  static RenderStats stats();
  // The current renderer's settings, or defaults kept until one is installed.
  static RenderSettings& settings();
};

// A large flat ground (a plane facing +Y at y = 0) with the procedural ground look.
GameObject* CreateGround(Scene& scene, float size = 600.0f, std::shared_ptr<Material> material = nullptr);

}  // namespace qorm
