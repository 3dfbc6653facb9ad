/*
 * Paints block textures as functions of (u, v) and wraps them in materials. ProceduralMaterial
 * asks FireSettings for a finished look first, then calls ProceduralTexture, which tries
 * FireSettings, its own cache and finally the generator table. A generator returns colour and
 * alpha for one point, and FromFunction turns it into a texture. Materials with the same look
 * share one cached texture.
 */
#include "game/structure/ProceduralTextures.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/fire/Flammable.h"
#include "engine/render/TextureSynth.h"

namespace qorm {

namespace {

using namespace texsynth;

glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

// Shade towards the block's edges: reads as a bevel on box faces.
float Bevel(float u, float v, float width) {
  // e is the distance to the nearest edge: at u = 0.03, v = 0.5 and width 0.06 it is half the
  // width, so the result is 0.5.
  float e = std::min({u, v, 1.0f - u, 1.0f - v});
  return SmoothStep(0.0f, width, e);
}

glm::vec4 Stone(float u, float v) {
  float n = Fbm(u, v, 4, 5, 11);
  // Hashing whole cells of a 256 grid gives every point in a cell the same answer, so specks are
  // small squares.
  float speck = Hash01(int(u * 256), int(v * 256), 3) > 0.985f ? 1.0f : 0.0f;
  float cracks = SmoothStep(0.0f, 0.03f, CellEdge(u, v, 3, 5));
  glm::vec3 c = Mix(glm::vec3(0.66f, 0.64f, 0.60f), glm::vec3(0.80f, 0.78f, 0.73f), n);
  c *= 0.93f + 0.07f * cracks;
  c = Mix(c, glm::vec3(0.50f, 0.48f, 0.46f), speck * 0.5f);
  c *= 0.84f + 0.16f * Bevel(u, v, 0.06f);
  return {c, 1.0f};
}

glm::vec4 Metal(float u, float v) {
  // u is scaled down to 0.05, so the first noise changes slowly along u and reads as brush lines
  // in that direction.
  float brushed = Fbm(u * 0.05f, v, 8, 4, 21) * 0.6f + Fbm(u, v, 4, 3, 23) * 0.4f;
  glm::vec3 c = Mix(glm::vec3(0.56f, 0.60f, 0.66f), glm::vec3(0.70f, 0.74f, 0.80f), brushed);
  // Panel seam and corner rivets.
  float seam = Bevel(u, v, 0.05f);
  c *= 0.75f + 0.25f * seam;
  for (float rx : {0.1f, 0.9f})
    for (float ry : {0.1f, 0.9f}) {
      float d = std::hypot(u - rx, v - ry);
      float rivet = 1.0f - SmoothStep(0.02f, 0.03f, d);
      // Rivets are lit from low u and low v: a point 0.01 towards both gets 1 + 0.25 * 0.02 /
      // 0.03, about 1.17.
      float shade = 1.0f + 0.25f * (ry - v + rx - u) / 0.03f;
      c = Mix(c, glm::vec3(0.78f, 0.81f, 0.86f) * std::clamp(shade, 0.6f, 1.3f), rivet);
    }
  return {c, 1.0f};
}

glm::vec4 Wood(float u, float v) {
  const int planks = 4;
  float pu = u * planks;
  // u = 0.6 gives pu = 2.4: plank 2, 0.4 of the way across. The plank number feeds the hashes, so
  // offset, tone and knot position hold for a whole plank.
  int plank = int(pu);
  float inPlank = pu - plank;
  float offset = Hash01(plank, 0, 31);
  float warp = Fbm(u, v + offset, 4, 3, 33) * 0.25f;
  float grain = Fract((inPlank + warp) * 9.0f + offset * 5.0f);
  // The product falls to 0 at both ends of the ring, which hides the jump where Fract wraps.
  grain = SmoothStep(0.0f, 0.5f, grain) * SmoothStep(1.0f, 0.55f, grain);
  float tone = 0.9f + 0.2f * Hash01(plank, 1, 37);
  glm::vec3 light(0.80f, 0.58f, 0.36f), dark(0.62f, 0.40f, 0.22f);
  glm::vec3 c = Mix(dark, light, 0.55f + 0.45f * grain) * tone;
  float gap = SmoothStep(0.0f, 0.05f, inPlank) * SmoothStep(1.0f, 0.95f, inPlank);
  c *= 0.65f + 0.35f * gap;
  // A knot here and there.
  float kx = (plank + 0.5f) / planks, ky = Hash01(plank, 2, 41);
  // Unequal scales stretch the knot along the plank: the 0.18 limit is 0.045 in u but 0.12 in v.
  float kd = std::hypot((u - kx) * 4.0f, (v - ky) * 1.5f);
  c = Mix(c, dark * 0.8f, (1.0f - SmoothStep(0.05f, 0.18f, kd)) * 0.6f);
  c *= 0.88f + 0.12f * Bevel(u, v, 0.04f);
  return {c, 1.0f};
}

glm::vec4 Glass(float u, float v) {
  float streak = SmoothStep(0.06f, 0.0f, std::abs(u - v * 0.6f - 0.25f)) * 0.35f +
                 SmoothStep(0.03f, 0.0f, std::abs(u - v * 0.6f - 0.38f)) * 0.25f;
  float frame = 1.0f - Bevel(u, v, 0.035f);
  glm::vec3 c = glm::vec3(0.80f, 0.93f, 0.98f) + glm::vec3(streak);
  c = Mix(c, glm::vec3(0.92f, 0.98f, 1.0f), frame);
  // Away from the streaks, opacity runs from 0.55 in the middle to 1 at the very edge.
  float a = 0.55f + 0.45f * frame + streak * 0.4f;
  return {c, a};
}

const std::map<std::string, glm::vec4 (*)(float, float)>& Generators() {
  static const std::map<std::string, glm::vec4 (*)(float, float)> g = {
      {"glass", Glass}, {"stone", Stone}, {"metal", Metal}, {"wood", Wood}};
  return g;
}

}  // namespace

std::shared_ptr<Texture> ProceduralTexture(const std::string& name) {
  if (auto fire = FireSettings::LookTexture(name)) return fire;
  static std::map<std::string, std::shared_ptr<Texture>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto& gens = Generators();
  auto g = gens.find(name);
  // A miss is not cached, so each request for an unknown name logs again.
  if (g == gens.end()) {
    Log::Warning("Render: no procedural texture named '", name, "'");
    return nullptr;
  }
  auto tex = FromFunction(name, g->second);
  cache.emplace(name, tex);
  return tex;
}

std::shared_ptr<Material> ProceduralMaterial(const std::string& name) {
  if (auto fire = FireSettings::NewLook(name)) return fire;
  auto tex = ProceduralTexture(name);
  if (!tex) return nullptr;
  auto m = Material::Create(name, glm::vec4(1.0f), tex);
  if (name == "glass") {
    m->blend = BlendMode::Transparent;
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
  }
  return m;
}

}  // namespace qorm
