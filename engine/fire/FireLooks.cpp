#include <algorithm>
#include <map>
#include <tuple>

#include "engine/fire/Flammable.h"
#include "engine/fire/detail/FireLooks.h"
#include "engine/render/Material.h"
#include "engine/render/ProceduralTextures.h"

namespace qorm {

bool FireSettings::shaderAnimation = true;
float FireSettings::effectMultiplier = 1.0f;
std::shared_ptr<Material> FireSettings::burntWoodMaterial;

std::shared_ptr<Material> FireSettings::BurntWoodMaterial() {
  if (!burntWoodMaterial) {
    burntWoodMaterial = ProceduralMaterial("burnt");
    if (burntWoodMaterial) burntWoodMaterial->name = "BurntWood";
  }
  return burntWoodMaterial;
}

namespace fire {

std::shared_ptr<Material> DefaultBurningLook() {
  static std::shared_ptr<Material> m = [] {
    auto mat = ProceduralMaterial("burning");
    if (mat) mat->name = "Burning";
    return mat;
  }();
  return m;
}

std::shared_ptr<Material> DefaultAnimatedBurningLook() {
  static std::shared_ptr<Material> m = [] {
    auto mat = ProceduralMaterial("burning");
    if (mat) mat->name = "BurningAnimated";
    return mat;
  }();
  return m;
}

namespace {

struct Entry {
  std::weak_ptr<Material> a, b;
  std::shared_ptr<Material> blended;
};
// Keyed by the two looks' addresses; the weak pointers tell a reused address from the original.
std::map<std::tuple<const Material*, const Material*, int>, Entry>& Cache() {
  static std::map<std::tuple<const Material*, const Material*, int>, Entry> cache;
  return cache;
}

std::shared_ptr<Material> Blend(const Material& a, const Material& b, float f) {
  // The nearer look gives the textures and flags; colours and glow mix.
  auto m = std::make_shared<Material>(f < 0.5f ? a : b);
  m->name = a.name + ">" + b.name + "@" + std::to_string(static_cast<int>(f * 100.0f + 0.5f));
  m->color = glm::mix(a.color, b.color, f);
  m->specular = glm::mix(a.specular, b.specular, f);
  m->shininess = glm::mix(a.shininess, b.shininess, f);
  // A glow only makes sense with its own mask: keep the mask of the look that glows and fade it.
  const float ga = a.emissiveMap ? 1.0f - f : 0.0f, gb = b.emissiveMap ? f : 0.0f;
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

std::shared_ptr<Material> BlendedLook(const std::shared_ptr<Material>& a, const std::shared_ptr<Material>& b,
                                      int step) {
  step = std::clamp(step, 0, kLookSteps);
  if (step == 0 || !b) return a;
  if (step == kLookSteps || !a) return b;
  auto& cache = Cache();
  auto key = std::make_tuple(a.get(), b.get(), step);
  auto it = cache.find(key);
  if (it != cache.end() && it->second.a.lock() == a && it->second.b.lock() == b) return it->second.blended;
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
