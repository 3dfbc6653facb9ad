/*
 * Turns a preset's authored numbers into engine objects: a ground material, a ring of backdrop
 * shapes under one root, and sky values copied into the render settings. The three methods are
 * const and do not depend on each other, so their order is free. MakeBackground draws each piece's
 * angle, distance and size from a generator seeded per backdrop, then places it through Piece.
 */
#include "game/maps/TerrainPresetData.h"

#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/structure/ProceduralTextures.h"
#include "engine/render/RenderSystem.h"

namespace qorm {

namespace {

// Its own small generator: a preset looks the same every start and draws nothing from the game's.
struct Lcg {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to but excluding 1.
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  float Range(glm::vec2 r) { return r.x + (r.y - r.x) * Next(); }
};

std::shared_ptr<Material> Flat(const std::string& name, glm::vec3 color) {
  auto m = Material::Create(name, glm::vec4(color, 1));
  m->specular = 0.02f;
  m->shininess = 6;
  m->receiveShadows = false;
  return m;
}

void Piece(Scene& scene, GameObject* parent, const char* name, const std::shared_ptr<Mesh>& mesh,
           const std::shared_ptr<Material>& mat, glm::vec3 pos, glm::vec3 scale, float yaw) {
  GameObject* go = scene.CreateObject(name, parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalRotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
  go->transform().SetLocalScale(scale);
  auto* r = go->AddComponent<MeshRenderer>(mesh, mat);
  r->castShadows = false;
}

}  // namespace

std::shared_ptr<Material> TerrainPresetData::GroundMaterial() const {
  auto m = Material::Create("ground " + Name, groundColor, ProceduralTexture(groundTexture));
  m->specular = 0.03f;
  m->shininess = 8;
  return m;
}

GameObject* TerrainPresetData::MakeBackground(Scene& scene, GameObject* parent) const {
  GameObject* root = scene.CreateObject("Background " + Name, parent);
  static const auto dome = Mesh::Sphere(0.5f, 20, 10);
  static const auto peak = Mesh::Sphere(0.5f, 7, 4);
  static const auto drum = Mesh::Cylinder(0.5f, 1.0f, 10);
  static const auto box = Mesh::Box();
  const auto bark = Flat("bark", {0.36f, 0.25f, 0.16f});
  for (const Backdrop& b : background) {
    // A fresh generator per backdrop, so changing one ring leaves the others as they were.
    Lcg rng{b.seed * 2654435761u + 12345u};
    const auto mat = Flat(b.kind, b.color);
    for (int i = 0; i < b.count; ++i) {
      // Each piece is jittered inside its own slice of the circle: with a count of 12, piece 2
      // lands between 60 and 90 degrees.
      const float a = 2.0f * std::numbers::pi_v<float> * (static_cast<float>(i) + rng.Next()) / b.count;
      const float r = b.radius + (rng.Next() * 2 - 1) * b.spread;
      const glm::vec3 at(std::cos(a) * r, 0, std::sin(a) * r);
      const float h = rng.Range(b.height), w = rng.Range(b.width), yaw = rng.Next() * 6.2832f;
      // Drawn for every kind though only the skyline uses it; removing or reordering a draw would
      // change the pieces after it.
      const float shade = 0.88f + 0.24f * rng.Next();
      if (b.kind == "hills") {
        // Centred at ground level, so the lower half is buried: h of 20 gives a scale of 40 and a
        // hill 20 high.
        Piece(scene, root, "Hill", dome, mat, at, {w, h * 2, w * 0.8f}, yaw);
      } else if (b.kind == "mountains") {
        Piece(scene, root, "Mountain", peak, mat, at, {w, h * 2, w * 0.9f}, yaw);
      } else if (b.kind == "mesas") {
        Piece(scene, root, "Mesa", drum, mat, at + glm::vec3(0, h * 0.5f, 0), {w, h, w * 0.8f}, yaw);
      } else if (b.kind == "trees") {
        // Trunk and crown overlap so no gap shows: for h of 10 the trunk spans 0 to 4 and the
        // crown 2.45 to 9.95.
        Piece(scene, root, "Trunk", drum, bark, at + glm::vec3(0, h * 0.2f, 0), {w * 0.18f, h * 0.4f, w * 0.18f}, 0);
        Piece(scene, root, "Crown", dome, mat, at + glm::vec3(0, h * 0.62f, 0), {w, h * 0.75f, w}, yaw);
      } else {  // skyline
        const auto tower = Flat("skyline", b.color * shade);
        Piece(scene, root, "Building", box, tower, at + glm::vec3(0, h * 0.5f, 0), {w, h, w * 0.8f}, a);
      }
    }
  }
  root->MarkAsPrefab();
  return root;
}

// Fields of s that are not assigned here keep their values.
void TerrainPresetData::ApplySky(RenderSettings& s) const {
  s.skyTop = skyTop;
  s.skyHorizon = skyHorizon;
  s.groundAmbient = groundAmbient;
  s.sunDirection = sunDirection;
  s.sunColor = sunColor;
  s.sunIntensity = sunIntensity;
  s.ambientIntensity = ambientIntensity;
  s.fogDensity = fogDensity;
  s.fogStart = fogStart;
}

}  // namespace qorm
