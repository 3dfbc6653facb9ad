/*
 * Builds a fixed display scene in one pass: ground and light first, then block groups, a fire with
 * smoke, scattered rubble, glass and finally the camera. Positions, angles and sizes are constants
 * or come from loop counters, with no random draws, so the layout is the same on each call. One
 * box mesh and one material per look are shared by the blocks, which differ only in their
 * transforms. The blocks carry a renderer but get no body or collider here, so they are for
 * looking at, not for breaking.
 */
#include "game/structure/DemoScene.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/structure/ProceduralTextures.h"

namespace qorm {

namespace {

// Accepts a null material: the object is then named plain "Block" instead of taking the material's
// name as a prefix. The new object has no parent, so the local scale is also its world scale.
GameObject* Block(Scene& scene, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat,
                  const glm::vec3& pos, const glm::vec3& euler = glm::vec3(0), const glm::vec3& scale = glm::vec3(1)) {
  GameObject* go = scene.CreateObject(mat ? mat->name + "Block" : "Block");
  go->transform().SetPosition(pos);
  go->transform().SetEulerAngles(euler);
  go->transform().SetLocalScale(scale);
  go->AddComponent<MeshRenderer>(mesh, mat);
  return go;
}

}  // namespace

void BuildDemoScene(Scene& scene) {
  CreateGround(scene);

  GameObject* sun = scene.CreateObject("Sun");
  sun->transform().SetEulerAngles({48.0f, 38.0f, 0.0f});
  sun->AddComponent<Light>();

  auto box = Mesh::Box();
  auto stone = ProceduralMaterial("stone"), wood = ProceduralMaterial("wood"), metal = ProceduralMaterial("metal");
  auto glass = ProceduralMaterial("glass"), burning = ProceduralMaterial("burning"), burnt = ProceduralMaterial("burnt");

  // A small stone tower, a wooden stack, a metal frame.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) Block(scene, box, stone, {-5.0f + x, 0.5f + y, 4.0f});
  // y % 2 is an integer remainder, so the layers start at x = -0.5, 0 and -0.5: the middle one is
  // shifted by half a block.
  for (int y = 0; y < 3; ++y)
    for (int z = 0; z < 2; ++z) Block(scene, box, wood, {-0.5f + (y % 2) * 0.5f, 0.5f + y, 3.0f + z});
  // With a box one unit on a side, the posts reach from y = 0 to 3, and the beam, 0.4 high and
  // centred at 3.2, rests on them from 3.0 to 3.4.
  Block(scene, box, metal, {3.5f, 1.5f, 4.0f}, {}, {0.4f, 3.0f, 0.4f});
  Block(scene, box, metal, {5.5f, 1.5f, 4.0f}, {}, {0.4f, 3.0f, 0.4f});
  Block(scene, box, metal, {4.5f, 3.2f, 4.0f}, {}, {2.6f, 0.4f, 0.6f});
  Block(scene, box, metal, {4.5f, 0.5f, 2.5f}, {0, 25, 0});
  // Fire: a burning block with flames, a burnt one beside it, debris scattered around.
  GameObject* hot = Block(scene, box, burning, {1.5f, 0.5f, 0.5f}, {0, 15, 0});
  // The centre height is half the scale, which puts the bottom face at y = 0. Change both
  // together.
  Block(scene, box, burnt, {2.9f, 0.35f, 0.0f}, {0, -20, 0}, glm::vec3(0.7f));
  // The flames are a child of the burning block and move with it. Their local height of 0.45 lies
  // just under the top face at 0.5.
  GameObject* flames = scene.CreateObject("Flames", hot);
  flames->transform().SetLocalPosition({0.0f, 0.45f, 0.0f});
  flames->transform().SetEulerAngles({-90.0f, 0.0f, 0.0f});  // cones emit along forward: point it up
  auto* fire = flames->AddComponent<ParticleSystem>();
  fire->shape = ParticleShape::Cone;
  fire->angle = 12.0f;
  fire->radius = 0.4f;
  fire->startLifetime = {0.5f, 0.9f};
  fire->startSpeed = {1.0f, 1.8f};
  fire->startSize = {0.45f, 0.8f};
  fire->startColor = {1.0f, 0.6f, 0.2f, 0.7f};
  fire->rateOverTime = 90.0f;
  fire->sizeOverLifetimeEnabled = true;
  fire->sizeOverLifetime = Curve::Linear(1.0f, 0.25f);
  fire->colorOverLifetimeEnabled = true;
  fire->colorOverLifetime.keys = {{0.0f, {1.0f, 0.85f, 0.5f, 1.0f}}, {0.4f, {1.0f, 0.5f, 0.15f, 0.8f}},
                                  {1.0f, {0.5f, 0.08f, 0.0f, 0.0f}}};
  // The smoke sits on the same object as the fire, so it shares the upward aim set above.
  auto* smoke = flames->AddComponent<ParticleSystem>();
  smoke->blend = BlendMode::Transparent;
  smoke->shape = ParticleShape::Cone;
  smoke->angle = 18.0f;
  smoke->radius = 0.3f;
  smoke->startLifetime = {2.0f, 3.0f};
  smoke->startSpeed = {0.8f, 1.3f};
  smoke->startSize = {0.6f, 1.0f};
  smoke->startColor = {0.35f, 0.33f, 0.32f, 0.35f};
  smoke->rateOverTime = 14.0f;
  smoke->sizeOverLifetimeEnabled = true;
  smoke->sizeOverLifetime = Curve::Linear(0.6f, 2.2f);
  smoke->colorOverLifetimeEnabled = true;
  // Alpha starts and ends at zero, so puffs fade in over the first fifth of their life and do not
  // pop in or out.
  smoke->colorOverLifetime.keys = {{0.0f, glm::vec4(1, 1, 1, 0)}, {0.2f, glm::vec4(1)}, {1.0f, glm::vec4(1, 1, 1, 0)}};
  // The angle runs from 0 to 11 * 0.52 = 5.72 radians, nearly a full turn, while the x radius
  // grows from 1.0 to 2.65 and the z radius stays 0.8. For i = 3 the piece lands near x = -1.98, z
  // = 1.3.
  for (int i = 0; i < 12; ++i) {
    float a = i * 0.52f;
    const auto& mat = i % 3 == 0 ? stone : (i % 3 == 1 ? wood : burnt);
    Block(scene, box, mat, {-2.0f + std::cos(a) * (1.0f + i * 0.15f), 0.15f, 0.5f + std::sin(a) * 0.8f},
          {i * 17.0f, i * 41.0f, 0}, glm::vec3(0.3f));
  }
  // A glass pane in front of the stone tower and a glass cube.
  Block(scene, box, glass, {-3.5f, 1.25f, 1.5f}, {0, -10, 0}, {2.5f, 2.5f, 0.1f});
  Block(scene, box, glass, {0.0f, 0.5f, 6.5f});

  GameObject* cam = scene.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().SetPosition({1.0f, 5.0f, -9.0f});
  // Must follow SetPosition, because the direction to the target is worked out from where the
  // camera stands.
  cam->transform().LookAt({0.0f, 1.2f, 3.0f});
  cam->AddComponent<Camera>()->fieldOfView = 55.0f;
}

}  // namespace qorm
