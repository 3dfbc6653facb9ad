#pragma once
// Building blocks for textures made in code: tiling value noise, fractal sums, cell borders and a
// pixel loop. They name no look; the looks themselves belong to whoever draws them.
// All coordinates are texture space (u, v in [0, 1)); every function is pure and deterministic,
// so any thread may call them. Textures themselves are made on the main thread (GL upload on use).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Material.h"

namespace qorm::texsynth {

inline float Fract(float x) { return x - std::floor(x); }
inline float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
inline float Saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
inline float SmoothStep(float a, float b, float x) { return Smooth(Saturate((x - a) / (b - a))); }

inline uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
inline float Hash01(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }

// Value noise that tiles with `period` cells across the texture.
inline float Noise(float u, float v, int period, uint32_t seed) {
  float x = u * period, y = v * period;
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = Smooth(x - ix), fy = Smooth(y - iy);
  auto at = [&](int a, int b) { return Hash01(((a % period) + period) % period, ((b % period) + period) % period, seed); };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

inline float Fbm(float u, float v, int period, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += Noise(u, v, period << o, seed + o * 17) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Distance to the nearest cell border of a tiling Voronoi pattern (0 on the border).
inline float CellEdge(float u, float v, int period, uint32_t seed) {
  float x = u * period, y = v * period;
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float d1 = 1e9f, d2 = 1e9f;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int cx = ix + dx, cy = iy + dy;
      int wx = ((cx % period) + period) % period, wy = ((cy % period) + period) % period;
      float px = cx + Hash01(wx, wy, seed), py = cy + Hash01(wx, wy, seed + 7);
      float d = std::hypot(px - x, py - y);
      if (d < d1) {
        d2 = d1;
        d1 = d;
      } else if (d < d2) {
        d2 = d;
      }
    }
  return (d2 - d1) * 0.5f;
}

inline glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

// Shade towards the block's edges: reads as a bevel on box faces.
inline float Bevel(float u, float v, float width) {
  float e = std::min({u, v, 1.0f - u, 1.0f - v});
  return SmoothStep(0.0f, width, e);
}

// An RGBA texture of `size` x `size` pixels whose colour at (u, v) is `f(u, v)`, clamped to [0, 1].
std::shared_ptr<Texture> FromFunction(const std::string& name, const std::function<glm::vec4(float u, float v)>& f,
                                      int size = 256);

}  // namespace qorm::texsynth
