/*
 * Paints block and ground textures from hashed noise and wraps them in materials.
 * ProceduralTexture looks a name up in the generator table, has Make run that function once per
 * texel, and caches the result; ProceduralMaterial adds the shading values for the same name. The
 * generators depend only on u, v and fixed seeds, so a texture comes out the same on each run.
 * Most of the patterns combine Fbm for broad variation, CellEdge for cracks and Bevel for edges.
 */
#include "engine/render/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Log.h"

namespace qorm {

namespace {

// Stone and Burnt use a literal 256 to make specks one texel wide, so a new size here has to be
// matched there.
constexpr int kSize = 256;

float Fract(float x) { return x - std::floor(x); }
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float Saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
// a may be larger than b, which gives a falling ramp: SmoothStep(1.0, 0.95, x) is 1 up to 0.95 and
// 0 at 1. Equal bounds would divide by zero.
float SmoothStep(float a, float b, float x) { return Smooth(Saturate((x - a) / (b - a))); }

uint32_t Hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so negative coordinates and overflow still give a
  // repeatable value.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Uses 24 bits, which a float holds exactly; both 0 and 1 can occur.
float Hash01(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }

// Value noise that tiles with `period` cells across the texture.
float Noise(float u, float v, int period, uint32_t seed) {
  float x = u * period, y = v * period;
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = Smooth(x - ix), fy = Smooth(y - iy);
  // The double remainder also wraps negative cells: with period 4, cell -1 becomes 3 and cell 4
  // becomes 0. Opposite edges thus read the same corner values and join without a seam.
  auto at = [&](int a, int b) { return Hash01(((a % period) + period) % period, ((b % period) + period) % period, seed); };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  // Blends the four corners along x, then along y. The smoothed weights have zero slope at cell
  // borders, which hides the lattice.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fbm(float u, float v, int period, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Doubling the period keeps whole cells in each octave, so the sum still tiles. Period 4 with
    // five octaves uses 4, 8, 16, 32 and 64 cells, each at half the previous strength.
    sum += Noise(u, v, period << o, seed + o * 17) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  // Dividing by the summed weights, 0.96875 for five octaves, brings the result back to 0..1.
  return sum / norm;
}

// Distance to the nearest cell border of a tiling Voronoi pattern (0 on the border).
float CellEdge(float u, float v, int period, uint32_t seed) {
  float x = u * period, y = v * period;
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float d1 = 1e9f, d2 = 1e9f;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int cx = ix + dx, cy = iy + dy;
      int wx = ((cx % period) + period) % period, wy = ((cy % period) + period) % period;
      // The offset is hashed from the wrapped cell but added to the unwrapped one, so a neighbour
      // across the texture edge sits in the right place and the pattern tiles.
      float px = cx + Hash01(wx, wy, seed), py = cy + Hash01(wx, wy, seed + 7);
      float d = std::hypot(px - x, py - y);
      if (d < d1) {
        d2 = d1;
        d1 = d;
      } else if (d < d2) {
        d2 = d;
      }
    }
  // Two equally near points give 0, which marks the border. The result is in cells, not uv: a
  // crack width of 0.03 at period 3 is 0.01 of the texture.
  return (d2 - d1) * 0.5f;
}

glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

// Shade towards the block's edges: reads as a bevel on box faces.
float Bevel(float u, float v, float width) {
  // Distance to the nearest of the four sides, so the result is 0 at the rim and 1 from width
  // inwards.
  float e = std::min({u, v, 1.0f - u, 1.0f - v});
  return SmoothStep(0.0f, width, e);
}

using Shader = std::function<glm::vec4(float u, float v)>;

std::shared_ptr<Texture> Make(const std::string& name, const Shader& f) {
  std::vector<uint8_t> px(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Samples at texel centres. The clamp has to come before the byte conversion, since glass
      // streaks and rivet highlights can exceed 1 and would wrap to dark values.
      glm::vec4 c = glm::clamp(f((x + 0.5f) / kSize, (y + 0.5f) / kSize), 0.0f, 1.0f);
      for (int k = 0; k < 4; ++k) px[(y * kSize + x) * 4 + k] = uint8_t(std::lround(c[k] * 255.0f));
    }
  return std::make_shared<Texture>(name, kSize, kSize, std::move(px));
}

glm::vec4 Stone(float u, float v) {
  float n = Fbm(u, v, 4, 5, 11);
  // Each texel hashes to its own value, and about 1.5 percent pass the threshold.
  float speck = Hash01(int(u * 256), int(v * 256), 3) > 0.985f ? 1.0f : 0.0f;
  float cracks = SmoothStep(0.0f, 0.03f, CellEdge(u, v, 3, 5));
  glm::vec3 c = Mix(glm::vec3(0.66f, 0.64f, 0.60f), glm::vec3(0.80f, 0.78f, 0.73f), n);
  c *= 0.93f + 0.07f * cracks;
  c = Mix(c, glm::vec3(0.50f, 0.48f, 0.46f), speck * 0.5f);
  c *= 0.84f + 0.16f * Bevel(u, v, 0.06f);
  return {c, 1.0f};
}

glm::vec4 Metal(float u, float v) {
  // Scaling u by 0.05 stretches the first noise twentyfold along u, which gives the brushed
  // streaks; the second adds even mottling.
  float brushed = Fbm(u * 0.05f, v, 8, 4, 21) * 0.6f + Fbm(u, v, 4, 3, 23) * 0.4f;
  glm::vec3 c = Mix(glm::vec3(0.56f, 0.60f, 0.66f), glm::vec3(0.70f, 0.74f, 0.80f), brushed);
  // Panel seam and corner rivets.
  float seam = Bevel(u, v, 0.05f);
  c *= 0.75f + 0.25f * seam;
  for (float rx : {0.1f, 0.9f})
    for (float ry : {0.1f, 0.9f}) {
      float d = std::hypot(u - rx, v - ry);
      float rivet = 1.0f - SmoothStep(0.02f, 0.03f, d);
      // A fake light from the low u, low v corner: a texel 0.03 before the rivet centre in v gets
      // 1.25, one 0.03 past it gets 0.75.
      float shade = 1.0f + 0.25f * (ry - v + rx - u) / 0.03f;
      c = Mix(c, glm::vec3(0.78f, 0.81f, 0.86f) * std::clamp(shade, 0.6f, 1.3f), rivet);
    }
  return {c, 1.0f};
}

glm::vec4 Wood(float u, float v) {
  const int planks = 4;
  float pu = u * planks;
  int plank = int(pu);
  float inPlank = pu - plank;
  // Hashing the plank number shifts the grain per plank, so neighbours don't line up.
  float offset = Hash01(plank, 0, 31);
  float warp = Fbm(u, v + offset, 4, 3, 33) * 0.25f;
  float grain = Fract((inPlank + warp) * 9.0f + offset * 5.0f);
  // Turns the sawtooth into a soft band that rises until 0.5 and falls from 0.55, avoiding a hard
  // jump where Fract wraps.
  grain = SmoothStep(0.0f, 0.5f, grain) * SmoothStep(1.0f, 0.55f, grain);
  float tone = 0.9f + 0.2f * Hash01(plank, 1, 37);
  glm::vec3 light(0.80f, 0.58f, 0.36f), dark(0.62f, 0.40f, 0.22f);
  glm::vec3 c = Mix(dark, light, 0.55f + 0.45f * grain) * tone;
  float gap = SmoothStep(0.0f, 0.05f, inPlank) * SmoothStep(1.0f, 0.95f, inPlank);
  c *= 0.65f + 0.35f * gap;
  // A knot here and there.
  float kx = (plank + 0.5f) / planks, ky = Hash01(plank, 2, 41);
  // The unequal scales stretch the knot along the grain: its dark core of 0.05 reaches 0.0125 in u
  // but about 0.033 in v.
  float kd = std::hypot((u - kx) * 4.0f, (v - ky) * 1.5f);
  c = Mix(c, dark * 0.8f, (1.0f - SmoothStep(0.05f, 0.18f, kd)) * 0.6f);
  c *= 0.88f + 0.12f * Bevel(u, v, 0.04f);
  return {c, 1.0f};
}

glm::vec4 Glass(float u, float v) {
  // Two slanted highlights, strongest on the lines u = 0.6v + 0.25 and u = 0.6v + 0.38, fading out
  // 0.06 and 0.03 to either side.
  float streak = SmoothStep(0.06f, 0.0f, std::abs(u - v * 0.6f - 0.25f)) * 0.35f +
                 SmoothStep(0.03f, 0.0f, std::abs(u - v * 0.6f - 0.38f)) * 0.25f;
  float frame = 1.0f - Bevel(u, v, 0.035f);
  glm::vec3 c = glm::vec3(0.80f, 0.93f, 0.98f) + glm::vec3(streak);
  c = Mix(c, glm::vec3(0.92f, 0.98f, 1.0f), frame);
  // The pane's middle stays at 0.55 while the frame reaches 1, so the rim looks more solid.
  float a = 0.55f + 0.45f * frame + streak * 0.4f;
  return {c, a};
}

// Shared by Burning and BurningGlow, so the painted cracks and the emitted light fall on the same
// texels. The noise factor breaks the network up: where it is below 0.35 no ember shows.
float Embers(float u, float v) {
  float e = CellEdge(u, v, 5, 61);
  float n = Fbm(u, v, 4, 4, 63);
  return (1.0f - SmoothStep(0.0f, 0.06f, e)) * SmoothStep(0.35f, 0.6f, n);
}

glm::vec4 Burning(float u, float v) {
  float n = Fbm(u, v, 6, 4, 71);
  glm::vec3 c = Mix(glm::vec3(0.10f, 0.08f, 0.07f), glm::vec3(0.22f, 0.16f, 0.12f), n);
  float em = Embers(u, v);
  c = Mix(c, glm::vec3(1.0f, 0.55f, 0.15f), em);
  return {c, 1.0f};
}

glm::vec4 BurningGlow(float u, float v) {
  float em = Embers(u, v);
  float hot = Fbm(u, v, 8, 3, 77);
  glm::vec3 c = Mix(glm::vec3(1.0f, 0.35f, 0.05f), glm::vec3(1.0f, 0.8f, 0.3f), hot) * em;
  c += glm::vec3(0.25f, 0.06f, 0.0f) * SmoothStep(0.55f, 0.8f, hot);  // faint heat glow between cracks
  return {c, 1.0f};
}

glm::vec4 Burnt(float u, float v) {
  float n = Fbm(u, v, 5, 5, 81);
  float cracks = SmoothStep(0.0f, 0.025f, CellEdge(u, v, 4, 83));
  // About three percent of texels become pale ash flecks.
  float ash = Hash01(int(u * 256), int(v * 256), 85) > 0.97f ? 1.0f : 0.0f;
  glm::vec3 c = Mix(glm::vec3(0.12f, 0.11f, 0.10f), glm::vec3(0.26f, 0.24f, 0.22f), n);
  c *= 0.7f + 0.3f * cracks;
  c = Mix(c, glm::vec3(0.45f, 0.44f, 0.42f), ash * 0.6f);
  return {c, 1.0f};
}

glm::vec4 Ground(float u, float v) {
  float n = Fbm(u, v, 4, 5, 91);
  glm::vec3 c = Mix(glm::vec3(0.66f, 0.72f, 0.64f), glm::vec3(0.74f, 0.79f, 0.71f), n);
  // A soft grid: metre lines and a stronger line at the tile edge.
  auto line = [](float t, float width) {
    // Distance to the nearest whole number, so a line is centred on each one and continues across
    // the tile seam.
    float d = std::min(Fract(t), 1.0f - Fract(t));
    return 1.0f - SmoothStep(0.0f, width, d);
  };
  // Four lines per tile, at u = 0, 0.25, 0.5 and 0.75. On the tile edge both grids add up and
  // darken to 1 - 0.06 - 0.10 = 0.84.
  float minor = std::max(line(u * 4.0f, 0.03f), line(v * 4.0f, 0.03f));
  float major = std::max(line(u, 0.012f), line(v, 0.012f));
  c *= 1.0f - 0.06f * minor - 0.10f * major;
  return {c, 1.0f};
}

// A name added here becomes available to both public functions; without a branch in
// ProceduralMaterial it gets the default shading values.
const std::map<std::string, glm::vec4 (*)(float, float)>& Generators() {
  static const std::map<std::string, glm::vec4 (*)(float, float)> g = {
      {"glass", Glass}, {"stone", Stone}, {"metal", Metal},   {"wood", Wood},          {"burning", Burning},
      {"burnt", Burnt}, {"ground", Ground}, {"burning_glow", BurningGlow}};
  return g;
}

}  // namespace

// The cache owns a reference to each texture, so they live until the program exits. Unknown names
// are not cached and log a warning on each call. There is no lock, in keeping with the main-thread
// rule for textures.
std::shared_ptr<Texture> ProceduralTexture(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Texture>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto& gens = Generators();
  auto g = gens.find(name);
  if (g == gens.end()) {
    Log::Warning("Render: no procedural texture named '", name, "'");
    return nullptr;
  }
  auto tex = Make(name, g->second);
  cache.emplace(name, tex);
  return tex;
}

std::shared_ptr<Material> ProceduralMaterial(const std::string& name) {
  auto tex = ProceduralTexture(name);
  if (!tex) return nullptr;
  // Each call makes a new material around the shared texture, so a caller can change one without
  // affecting others.
  auto m = Material::Create(name, glm::vec4(1.0f), tex);
  if (name == "glass") {
    m->blend = BlendMode::Transparent;
    // Multiplies the texture's alpha: the clear middle ends near 0.55 * 0.38 = 0.21 opacity, the
    // frame at 0.38.
    m->color = {1.0f, 1.0f, 1.0f, 0.38f};
    m->specular = 1.2f;
    m->shininess = 120.0f;
    m->rim = 0.9f;
    m->receiveShadows = true;
  } else if (name == "metal") {
    m->specular = 0.9f;
    m->shininess = 48.0f;
    m->rim = 0.25f;
  } else if (name == "wood") {
    m->specular = 0.12f;
    m->shininess = 16.0f;
  } else if (name == "stone") {
    m->specular = 0.08f;
    m->shininess = 12.0f;
  } else if (name == "burning") {
    m->specular = 0.05f;
    // Scales the glow map, whose black texels add no light, so just the embers and warm patches
    // shine.
    m->emissive = {3.0f, 3.0f, 3.0f};
    m->emissiveMap = ProceduralTexture("burning_glow");
  } else if (name == "burnt") {
    m->specular = 0.04f;
    m->shininess = 8.0f;
  } else if (name == "ground") {
    m->specular = 0.03f;
    m->shininess = 8.0f;
  }
  return m;
}

}  // namespace qorm
