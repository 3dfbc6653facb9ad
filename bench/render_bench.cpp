// Render submission cost: 10,000 visible pieces of 12 meshes and 4 materials, offscreen GL.
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "bench/Bench.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/render/Render.h"
#include "game/structure/ProceduralTextures.h"

namespace {

using namespace qorm;

bench::Result RenderPieces() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.width = 1280;
  o.height = 720;
  o.vsync = false;
  std::string error;
  auto window = Window::Create(o, &error);
  if (!window) {
    bench::Result r;
    r.notes["error"] = error;
    return r;
  }
  Renderer::SetQualityLevel(1);
  Renderer::SetRenderScale(1.0f);
  auto scene = std::make_unique<Scene>();
  auto rs = RenderSystem::Install(*scene, window.get());
  CreateGround(*scene);
  // Piece-like shapes: boxes of several proportions, low-poly spheres and cylinders.
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (int i = 0; i < 6; ++i) meshes.push_back(Mesh::Box({0.3f + 0.05f * i, 0.25f, 0.35f - 0.03f * i}));
  for (int i = 0; i < 3; ++i) meshes.push_back(Mesh::Sphere(0.18f + 0.02f * i, 8, 6));
  for (int i = 0; i < 3; ++i) meshes.push_back(Mesh::Cylinder(0.15f, 0.3f + 0.05f * i, 8));
  std::shared_ptr<Material> mats[4] = {ProceduralMaterial("stone"), ProceduralMaterial("wood"),
                                       ProceduralMaterial("metal"), ProceduralMaterial("burnt")};
  for (int i = 0; i < 10000; ++i) {
    GameObject* go = scene->CreateObject("piece");
    int x = i % 100, z = i / 100;
    go->transform().SetPosition({(x - 50) * 0.5f, 0.2f + (i % 7) * 0.1f, z * 0.5f});
    go->transform().SetEulerAngles({float(i * 37 % 360), float(i * 53 % 360), 0});
    go->AddComponent<MeshRenderer>(meshes[i % 12], mats[(i / 12) % 4]);
  }
  GameObject* cam = scene->CreateObject("cam");
  cam->transform().SetPosition({0, 30, -22});
  cam->transform().LookAt({0, 0, 24});
  cam->AddComponent<Camera>()->fieldOfView = 70;
  scene->Frame(1.0 / 60);  // uploads meshes and textures
  glFinish();

  std::vector<double> cpu, prepare, total;  // per frame: submit, prepare, whole Render()
  int drawCalls = 0, visible = 0;
  auto result = bench::Repeat(
      10, [&] { glFinish(); },
      [&] {
        rs->Render();
        cpu.push_back(rs->stats().submitMs);
        prepare.push_back(rs->stats().prepareMs);
        total.push_back(rs->stats().cpuMs);
        drawCalls = rs->stats().drawCalls;
        visible = rs->stats().instances;
      });
  result.extra["draw_calls"] = drawCalls;
  result.extra["visible_instances"] = visible;
  // cpu_ms: the engine's submission work (culling, batching, instance staging). llvmpipe shades
  // vertices and rasterises inside the GL calls, so the times with GL calls are reported apart.
  result.extra["cpu_ms"] = bench::Median(prepare);
  result.extra["submit_with_llvmpipe_geometry_ms"] = bench::Median(cpu);
  result.extra["render_wall_llvmpipe_ms"] = bench::Median(total);
  rs.reset();
  scene.reset();
  return result;
}

QORM_BENCH_CASE("render_pieces_10000", RenderPieces);

}  // namespace
