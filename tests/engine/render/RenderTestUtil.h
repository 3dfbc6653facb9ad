#pragma once
// Shared helpers for render tests: an offscreen window and picture probes.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureSynth.h"

namespace qorm::test {

// A textured test look: mottled noise in a base colour ("glass" is a see-through pane, "burning"
// glows). The game's own looks live with the game; these only give the renderer texture to draw.
inline std::shared_ptr<Material> Look(const std::string& name) {
  glm::vec3 base = name == "wood"      ? glm::vec3(0.72f, 0.5f, 0.3f)
                   : name == "metal"   ? glm::vec3(0.64f, 0.68f, 0.74f)
                   : name == "burning" ? glm::vec3(0.16f, 0.12f, 0.1f)
                   : name == "burnt"   ? glm::vec3(0.19f, 0.17f, 0.16f)
                   : name == "glass"   ? glm::vec3(0.85f, 0.95f, 1.0f)
                                       : glm::vec3(0.73f, 0.71f, 0.66f);
  const float alpha = name == "glass" ? 0.7f : 1.0f;
  auto tex = texsynth::FromFunction("test_" + name, [&](float u, float v) {
    return glm::vec4(base * (0.85f + 0.3f * texsynth::Fbm(u, v, 4, 4, 7)), alpha);
  }, 64);
  auto m = Material::Create(name, glm::vec4(1.0f), tex);
  if (name == "glass") {
    m->blend = BlendMode::Transparent;
    m->color.a = 0.4f;
    m->rim = 0.8f;
  } else if (name == "burning") {
    m->emissive = {1.0f, 0.45f, 0.1f};
  }
  return m;
}

inline std::unique_ptr<Window> OpenWindow(bool gles = false, int w = 640, int h = 360) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.width = w;
  o.height = h;
  o.gles = gles;
  o.vsync = false;
  std::string error;
  return Window::Create(o, &error);
}

struct Picture {
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  // Screen points have their origin at the bottom-left; pictures are stored top row first.
  glm::vec3 At(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const unsigned char* p = &rgba[(size_t(h - 1 - y) * w + x) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
  // Mean colour of a small square around a screen point.
  glm::vec3 Around(const glm::vec2& s, int r = 2) const {
    glm::vec3 sum(0);
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx, ++n) sum += At(int(s.x) + dx, int(s.y) + dy);
    return sum / float(n);
  }
  double Variance() const {
    double sum = 0, sq = 0;
    size_t n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4, ++n) {
      double l = (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 765.0;
      sum += l;
      sq += l * l;
    }
    double m = sum / n;
    return sq / n - m * m;
  }
};

inline float Luma(const glm::vec3& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

inline Picture Grab(RenderSystem& rs) {
  Picture p;
  rs.ReadPixels(p.rgba, p.w, p.h);
  return p;
}

inline std::string OutPath(const std::string& file) { return std::string(QORM_TEST_OUT) + "/" + file; }

}  // namespace qorm::test
