/*
 * Builds the scenery for each terrain preset and hands it to the GameManager together with the sky
 * settings. For each preset, SetUpTerrains has BuildBackground create a root object with a ground
 * plane, and BuildBackdrop surrounds it with rings of simple shapes. Placement is random but
 * driven by the seed of each backdrop, so the same data gives the same scenery. The preset list
 * must be complete before the first terrain is applied at the end.
 */
#include "game/flow/Terrains.h"

#include <cmath>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/structure/ProceduralTextures.h"
#include "engine/render/RenderSystem.h"
#include "game/flow/GameManager.h"
#include "game/maps/TerrainPresetData.h"

namespace qorm {

namespace {

// The switcher places the background at (-1024, 0.5, -1024): its contents sit offset by as much,
// so they stand around the map.
const glm::vec3 kOrigin{1024, -0.5f, 1024};

// `pos` is given relative to the map: adding kOrigin cancels the switcher's offset, so an x of 50
// ends up at 1024 + 50 - 1024 = 50.
void AddShape(Scene& scene, GameObject* parent, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat,
              glm::vec3 pos, glm::vec3 scale, float yaw) {
  GameObject* go = scene.CreateObject("Shape", parent);
  go->transform().SetLocalPosition(kOrigin + pos);
  go->transform().SetLocalEulerAngles({0, yaw, 0});
  go->transform().SetLocalScale(scale);
  auto* r = go->AddComponent<MeshRenderer>(mesh, mat);
  r->castShadows = false;  // far away: their shadows would only cost
}

void BuildBackdrop(Scene& scene, GameObject* root, const TerrainPresetData::Backdrop& b) {
  // Built on the first call and shared by all later backdrops; the size of a shape comes from the
  // scale of its object.
  static const auto box = Mesh::Box();
  static const auto sphere = Mesh::Sphere(0.5f, 20, 12);
  static const auto cylinder = Mesh::Cylinder(0.5f, 1.0f, 20);
  auto mat = Material::Create("Backdrop " + b.kind, glm::vec4(b.color, 1));
  mat->specular = 0.02f;
  mat->receiveShadows = false;
  auto trunkMat = Material::Create("Trunk", glm::vec4(0.36f, 0.25f, 0.16f, 1));
  std::mt19937 rng(b.seed);
  // Each call advances the generator, so adding, removing or reordering a draw changes the shapes
  // that follow it.
  auto unit = [&rng] { return std::uniform_real_distribution<float>(0, 1)(rng); };
  for (int i = 0; i < b.count; ++i) {
    // Each shape gets an equal slice of the circle and moves by up to 0.6 of it. With a count of
    // 12 a slice is 30 degrees, the shift at most 18, and neighbours stay at least 12 degrees
    // apart.
    const float angle = (static_cast<float>(i) + unit() * 0.6f) / static_cast<float>(std::max(1, b.count)) * 6.2831853f;
    // Varies by the spread to both sides: radius 200 with spread 40 gives 160 to 240.
    const float radius = b.radius + (unit() - 0.5f) * 2 * b.spread;
    const float h = b.height.x + (b.height.y - b.height.x) * unit();
    const float w = b.width.x + (b.width.y - b.width.x) * unit();
    const glm::vec3 at{std::cos(angle) * radius, 0, std::sin(angle) * radius};
    const float yaw = unit() * 360;
    if (b.kind == "hills") {
      // The sphere is centred at ground level, so its lower half is buried; doubling the height
      // leaves h above the ground.
      AddShape(scene, root, sphere, mat, at, {w, h * 2, w * (0.8f + 0.4f * unit())}, yaw);
    } else if (b.kind == "mountains") {
      // A square pyramid stood on its corner: a box turned 45 degrees about two axes.
      GameObject* go = scene.CreateObject("Mountain", root);
      go->transform().SetLocalPosition(kOrigin + at);
      go->transform().SetLocalEulerAngles({45, yaw, 35.26f});
      go->transform().SetLocalScale(glm::vec3(w * 0.8f, h * 0.8f, w * 0.8f));
      go->AddComponent<MeshRenderer>(box, mat)->castShadows = false;
    } else if (b.kind == "mesas") {
      AddShape(scene, root, cylinder, mat, at + glm::vec3(0, h * 0.5f, 0), {w, h, w}, yaw);
    } else if (b.kind == "trees") {
      // Trunk and crown overlap so that no gap shows: at h = 10 the trunk reaches from 0 to 4 and
      // the crown from 2.5 to 9.5.
      AddShape(scene, root, cylinder, trunkMat, at + glm::vec3(0, h * 0.2f, 0), {w * 0.12f, h * 0.4f, w * 0.12f}, 0);
      AddShape(scene, root, sphere, mat, at + glm::vec3(0, h * 0.6f, 0), {w * 0.7f, h * 0.7f, w * 0.7f}, yaw);
    } else {  // skyline
      AddShape(scene, root, box, mat, at + glm::vec3(0, h * 0.5f, 0), {w, h, w * (0.6f + 0.6f * unit())}, yaw);
    }
  }
}

GameObject* BuildBackground(Scene& scene, const TerrainPresetData& t, GameObject* templates,
                            const std::shared_ptr<Material>& groundLook) {
  GameObject* root = scene.CreateObject("Terrain " + t.Name, templates);
  // The ground's look: a plane over the physics ground (which keeps its collider).
  GameObject* ground = scene.CreateObject("Ground look", root);
  ground->transform().SetLocalPosition(kOrigin);
  // "ground" is the physics ground's own look; any other name is one of the blocks' looks.
  std::shared_ptr<Material> mat;
  if (t.groundTexture != "ground") mat = ProceduralMaterial(t.groundTexture);
  // Works on a copy, because the tint set below would otherwise also change the physics ground's
  // own material.
  if (!mat && groundLook) mat = std::make_shared<Material>(*groundLook);
  if (!mat) mat = Material::Create("ground");
  mat->color = t.groundColor;
  auto* r = ground->AddComponent<MeshRenderer>(Mesh::Plane({600, 600}, glm::vec2(150)), mat);
  r->castShadows = false;
  for (const auto& b : t.background) BuildBackdrop(scene, root, b);
  return root;
}

}  // namespace

void SetUpTerrains(Scene& scene, GameManager& gm, const std::vector<TerrainPresetData>& presets, GameObject* templates,
                   GameObject* ground) {
  gm.terrainPreset.clear();
  MeshRenderer* groundRenderer = ground ? ground->GetComponent<MeshRenderer>() : nullptr;
  // Null when there is no ground or it has no renderer; BuildBackground then falls back to a plain
  // material.
  const std::shared_ptr<Material> groundLook = groundRenderer ? groundRenderer->material() : nullptr;
  for (const TerrainPresetData& t : presets) {
    GameManager::TerrainPreset p;
    p.Name = t.Name;
    p.NameRU = t.NameRU;
    p.NameCN = t.NameCN;
    p.BackgroundPrefab = BuildBackground(scene, t, templates, groundLook);
    GameManager::SkyMaterial& s = p.SkyBox;
    s.skyTop = t.skyTop;
    s.skyHorizon = t.skyHorizon;
    s.groundAmbient = t.groundAmbient;
    // Normalizing a zero vector would divide by zero, so an unset direction leaves the
    // SkyMaterial's own value in place.
    if (glm::length(t.sunDirection) > 0) s.sunDirection = glm::normalize(t.sunDirection);
    s.sunColor = t.sunColor;
    s.sunIntensity = t.sunIntensity;
    s.ambientIntensity = t.ambientIntensity;
    s.fogDensity = t.fogDensity;
    s.fogStart = t.fogStart;
    gm.terrainPreset.push_back(std::move(p));
  }
  // With no presets the physics ground stays visible and the sky is left alone.
  if (gm.terrainPreset.empty()) return;
  // Only the renderer is switched off, since each background brings its own ground plane; the
  // object itself stays for physics.
  if (groundRenderer) groundRenderer->SetEnabled(false);
  // Set before RecreateTerrain, which takes no argument and so depends on the state held in `gm`.
  gm.curTerID = 0;
  gm.ApplySky(gm.terrainPreset[0].SkyBox);
  gm.RecreateTerrain();
}

}  // namespace qorm
