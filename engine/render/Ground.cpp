// The default ground: a large plane with a soft metre grid, made in code.
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureSynth.h"

namespace qorm {

namespace {

using namespace texsynth;

glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

glm::vec4 Ground(float u, float v) {
  float n = Fbm(u, v, 4, 5, 91);
  glm::vec3 c = Mix(glm::vec3(0.66f, 0.72f, 0.64f), glm::vec3(0.74f, 0.79f, 0.71f), n);
  // A soft grid: metre lines and a stronger line at the tile edge.
  auto line = [](float t, float width) {
    float d = std::min(Fract(t), 1.0f - Fract(t));
    return 1.0f - SmoothStep(0.0f, width, d);
  };
  float minor = std::max(line(u * 4.0f, 0.03f), line(v * 4.0f, 0.03f));
  float major = std::max(line(u, 0.012f), line(v, 0.012f));
  c *= 1.0f - 0.06f * minor - 0.10f * major;
  return {c, 1.0f};
}

std::shared_ptr<Material> GroundLook() {
  static std::shared_ptr<Texture> tex = FromFunction("ground", Ground);
  auto m = Material::Create("ground", glm::vec4(1.0f), tex);
  m->specular = 0.03f;
  m->shininess = 8.0f;
  return m;
}

}  // namespace

GameObject* CreateGround(Scene& scene, float size, std::shared_ptr<Material> material) {
  GameObject* go = scene.CreateObject("Ground");
  // Ground texture repeats every 4 units: its grid lines then land on whole metres.
  auto mesh = Mesh::Plane({size, size}, glm::vec2(size / 4.0f));
  if (!material) material = GroundLook();
  auto* r = go->AddComponent<MeshRenderer>(mesh, material);
  r->castShadows = false;
  return go;
}

}  // namespace qorm
