/*
 * Paints the burning and burnt surfaces from noise and turns them into materials, then mixes those
 * with a body's own materials for the stages in between. Textures are made on first request and
 * shared by name, while NewLook builds a new material around them on each call. Flammable takes
 * the default looks from here and asks BlendedLook for a numbered step between two of them.
 * Finished blends are kept in a map, so bodies with the same materials at the same step share one.
 * The caches are plain statics without locks, so calls must stay on one thread.
 */
#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "engine/fire/Flammable.h"
#include "engine/fire/detail/FireLooks.h"
#include "engine/render/Material.h"
#include "engine/render/TextureSynth.h"

namespace qorm {

namespace {
using namespace texsynth;
using glm::mix;
glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

// Glow mask, strongest on the cell borders and gone 0.06 away from them; at a distance of 0.03 it
// is half. The noise then blanks stretches of crack where it is below 0.35. Burning and
// BurningGlow both call this, which keeps the painted cracks and the emitted light aligned.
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
  // Zero on a crack and 1 from 0.025 outwards, so the multiplication below darkens cracks to 0.7
  // of the char colour.
  float cracks = SmoothStep(0.0f, 0.025f, CellEdge(u, v, 4, 83));
  // The surface is cut into 256 by 256 cells, and those whose hash exceeds 0.97 become pale ash
  // flecks.
  float ash = Hash01(int(u * 256), int(v * 256), 85) > 0.97f ? 1.0f : 0.0f;
  glm::vec3 c = Mix(glm::vec3(0.12f, 0.11f, 0.10f), glm::vec3(0.26f, 0.24f, 0.22f), n);
  c *= 0.7f + 0.3f * cracks;
  c = Mix(c, glm::vec3(0.45f, 0.44f, 0.42f), ash * 0.6f);
  return {c, 1.0f};
}

}  // namespace

// An unknown name returns null and is not cached. The map holds its textures for the life of the
// program.
std::shared_ptr<Texture> FireSettings::LookTexture(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Texture>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  glm::vec4 (*f)(float, float) = name == "burning" ? Burning : name == "burning_glow" ? BurningGlow
                                 : name == "burnt" ? Burnt : nullptr;
  if (!f) return nullptr;
  auto tex = FromFunction(name, f);
  cache.emplace(name, tex);
  return tex;
}

// The caller owns a fresh material and may rename it or change its glow without touching other
// looks; the textures inside are shared.
std::shared_ptr<Material> FireSettings::NewLook(const std::string& name) {
  if (name != "burning" && name != "burnt") return nullptr;
  auto m = Material::Create(name, glm::vec4(1.0f), LookTexture(name));
  if (name == "burning") {
    m->specular = 0.05f;
    m->emissive = {3.0f, 3.0f, 3.0f};
    m->emissiveMap = LookTexture("burning_glow");
  } else {
    m->specular = 0.04f;
    m->shininess = 8.0f;
  }
  return m;
}

bool FireSettings::shaderAnimation = true;
float FireSettings::effectMultiplier = 1.0f;
std::shared_ptr<Material> FireSettings::burntWoodMaterial;

// Creates the material on first use and keeps it; one that is already set is returned as it is.
std::shared_ptr<Material> FireSettings::BurntWoodMaterial() {
  if (!burntWoodMaterial) {
    burntWoodMaterial = NewLook("burnt");
    if (burntWoodMaterial) burntWoodMaterial->name = "BurntWood";
  }
  return burntWoodMaterial;
}

namespace fire {

std::shared_ptr<Material> DefaultBurningLook() {
  static std::shared_ptr<Material> m = [] {
    auto mat = FireSettings::NewLook("burning");
    if (mat) mat->name = "Burning";
    return mat;
  }();
  return m;
}

// Kept apart from DefaultBurningLook because FireSystem rewrites this material's emissive every
// frame, which would make the still look flicker too.
std::shared_ptr<Material> DefaultAnimatedBurningLook() {
  static std::shared_ptr<Material> m = [] {
    auto mat = FireSettings::NewLook("burning");
    if (mat) mat->name = "BurningAnimated";
    return mat;
  }();
  return m;
}

namespace {

// Weak sources let a level's materials be freed although the cache knows them; the blend itself is
// held strongly.
struct Entry {
  std::weak_ptr<Material> a, b;
  std::shared_ptr<Material> blended;
};
// Keyed by the two looks' addresses; the weak pointers tell a reused address from the original.
std::map<std::tuple<const Material*, const Material*, int>, Entry>& Cache() {
  static std::map<std::tuple<const Material*, const Material*, int>, Entry> cache;
  return cache;
}

// Works on a copy, so neither source changes. The result is a snapshot: later edits to a source do
// not reach it.
std::shared_ptr<Material> Blend(const Material& a, const Material& b, float f) {
  // The nearer look gives the textures and flags; colours and glow mix.
  auto m = std::make_shared<Material>(f < 0.5f ? a : b);
  m->name = a.name + ">" + b.name + "@" + std::to_string(static_cast<int>(f * 100.0f + 0.5f));
  m->color = glm::mix(a.color, b.color, f);
  m->specular = glm::mix(a.specular, b.specular, f);
  m->shininess = glm::mix(a.shininess, b.shininess, f);
  // A glow only makes sense with its own mask: keep the mask of the look that glows and fade it.
  const float ga = a.emissiveMap ? 1.0f - f : 0.0f, gb = b.emissiveMap ? f : 0.0f;
  // With two masks, a's is used below f = 0.5 and b's from there on, each dimmed by its own share.
  // With one mask, that mask stays throughout: going from a masked glow of 3 to an unmasked look
  // without glow, f = 0.75 leaves 3 * 0.25 = 0.75.
  if (a.emissiveMap && (!b.emissiveMap || f < 0.5f)) {
    m->emissiveMap = a.emissiveMap;
    m->emissive = a.emissive * ga + (b.emissiveMap ? glm::vec3(0) : b.emissive * f);
  } else if (b.emissiveMap) {
    m->emissiveMap = b.emissiveMap;
    m->emissive = b.emissive * gb + (a.emissiveMap ? glm::vec3(0) : a.emissive * (1.0f - f));
  } else {
    m->emissiveMap = nullptr;
    m->emissive = glm::mix(a.emissive, b.emissive, f);
  }
  return m;
}

}  // namespace

// The end steps return the source itself, not a copy. A null source yields the other one, so Blend
// gets two valid materials.
std::shared_ptr<Material> BlendedLook(const std::shared_ptr<Material>& a, const std::shared_ptr<Material>& b,
                                      int step) {
  step = std::clamp(step, 0, kLookSteps);
  if (step == 0 || !b) return a;
  if (step == kLookSteps || !a) return b;
  auto& cache = Cache();
  auto key = std::make_tuple(a.get(), b.get(), step);
  auto it = cache.find(key);
  // Both sources must still be the very objects the entry was made from; otherwise the entry is
  // stale and is overwritten below.
  if (it != cache.end() && it->second.a.lock() == a && it->second.b.lock() == b) return it->second.blended;
  // A threshold for sweeping, not a limit: entries whose sources both live stay, so the map can
  // grow past it.
  if (cache.size() > 512) {
    // Looks come and go with levels; drop the ones whose sources are gone.
    for (auto i = cache.begin(); i != cache.end();) i = i->second.a.expired() || i->second.b.expired() ? cache.erase(i) : std::next(i);
  }
  Entry e{a, b, Blend(*a, *b, static_cast<float>(step) / kLookSteps)};
  cache[key] = e;
  return e.blended;
}

}  // namespace fire
}  // namespace qorm
