// Pictures drawn through the offscreen driver, checked pixel by pixel.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Render.h"
#include "engine/render/detail/Shaders.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace qorm {
namespace {

using test::Luma;

// The parameter is true for an OpenGL ES context and false for desktop GL, so each TEST_P runs
// once on both.
class ContextKind : public ::testing::TestWithParam<bool> {};

TEST_P(ContextKind, EveryShaderCompilesAndLinks) {
  auto window = test::OpenWindow(GetParam());
  ASSERT_TRUE(window) << "no offscreen GL context";
  // The shaders below are built for the requested kind, so the window must really have that kind
  // of context.
  ASSERT_EQ(window->isGles(), GetParam());
  for (int i = 0; i < detail::kShaderCount; ++i) {
    std::string log;
    uint32_t prog = detail::BuildProgram(detail::GetShaderSource(i), GetParam(), &log);
    EXPECT_NE(prog, 0u) << log;
    if (prog) glDeleteProgram(prog);
  }
}

TEST(ShaderBuild, ABrokenShaderFailsWithTheDriversLog) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  // The vertex stage is valid and the fragment stage calls an undeclared function, so the build
  // has to fail on the second stage. The name must turn up in the log, which tells a maintainer
  // which shader failed.
  detail::ShaderSource broken{"broken", "void main() { gl_Position = vec4(0.0); }", "void main() { nope(); }"};
  std::string log;
  EXPECT_EQ(detail::BuildProgram(broken, false, &log), 0u);
  EXPECT_NE(log.find("broken"), std::string::npos) << log;
}

TEST(Window, AnUnusableVideoDriverGivesNullAndOneLine) {
  MemoryLogSink log;
  // The last argument overwrites the value, because an earlier test may already have set the
  // variable through OpenWindow.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  WindowOptions o;
  std::string error;
  auto w = Window::Create(o, &error);
  // This has to be put back before OpenWindow is called below: OpenWindow does not replace an
  // existing value, so the bad driver name would stay in force.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(w, nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(log.Count(LogLevel::Error, "Window"), 1);
  EXPECT_TRUE(test::OpenWindow()) << "a later window still opens";
}

// A fixed scene with known points to probe: a column and its shadow, a row of textured blocks, a
// red box behind a glass pane, and a particle burst. The window is only borrowed and has to
// outlive this object. Members are destroyed in reverse order, so the render system goes before
// the scene it was installed in.
struct TestScene {
  Scene scene;
  std::unique_ptr<RenderSystem> rs;
  GameObject* pane = nullptr;
  ParticleSystem* burst = nullptr;
  Camera* camera = nullptr;
  glm::vec3 shadowPoint{0}, litPoint{4, 0, -2}, redPoint{3, 0.5f, 3}, burstPoint{-3.5f, 2.2f, -1};

  explicit TestScene(Window* w) {
    rs = RenderSystem::Install(scene, w);
    CreateGround(scene);
    auto box = Mesh::Box();
    auto add = [&](const std::shared_ptr<Material>& m, glm::vec3 p, glm::vec3 s) {
      GameObject* go = scene.CreateObject("block");
      go->transform().SetPosition(p);
      go->transform().SetLocalScale(s);
      go->AddComponent<MeshRenderer>(box, m);
      return go;
    };
    // A tall column whose shadow falls on open ground.
    add(test::Look("metal"), {0, 2, 0}, {0.6f, 4, 0.6f});
    // Follows the sunlight from the column's middle, 2 units up, to the ground at y = 0. With a
    // direction of (0.6, -0.8, 0), the factor is 2 / 0.8 = 2.5 and the point is (1.5, 0, 0). The
    // direction must have a downward part, or the division has no useful result.
    glm::vec3 d = rs->settings().sunDirection, mid(0, 2.0f, 0);
    shadowPoint = mid + d * (-mid.y / d.y);
    const char* looks[] = {"stone", "wood", "metal", "burning", "burnt"};
    // Five unit blocks stand on the ground at x = -6, -3.8, -1.6, 0.6 and 2.8.
    for (int i = 0; i < 5; ++i) add(test::Look(looks[i]), {-6.0f + i * 2.2f, 0.5f, 6}, glm::vec3(1));
    add(Material::Create("red", {0.85f, 0.1f, 0.1f, 1}), redPoint, glm::vec3(1));
    // The pane stands at z = 1.5, between the camera at z = -12 and the red box at z = 3, so the
    // box is seen through it.
    pane = add(test::Look("glass"), {3, 0.75f, 1.5f}, {1.5f, 1.5f, 0.05f});
    GameObject* fx = scene.CreateObject("burst");
    fx->transform().SetPosition(burstPoint);
    burst = fx->AddComponent<ParticleSystem>();
    // The single Emit below is the only source of particles. Their low speed and 10 s lifetime
    // keep the cloud near burstPoint over the few frames a test draws.
    burst->playOnAwake = false;
    burst->shape = ParticleShape::Sphere;
    burst->radius = 0.3f;
    burst->startSpeed = {0.05f, 0.1f};
    burst->startLifetime = {10, 10};
    burst->startSize = {0.6f, 0.9f};
    burst->startColor = {1.0f, 0.6f, 0.2f, 0.9f};
    burst->Emit(150);
    GameObject* cam = scene.CreateObject("cam");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 6, -12});
    cam->transform().LookAt({0, 1, 2});
    camera = cam->AddComponent<Camera>();
  }
  // Gives pixels with a bottom-left origin, which is what Picture::At and Around expect.
  glm::vec2 Screen(const glm::vec3& p) const { return glm::vec2(camera->WorldToScreenPoint(p)); }
  test::Picture Draw() {
    // The frame has to run first, since Grab reads back what that frame drew.
    scene.Frame(1.0 / 60);
    return test::Grab(*rs);
  }
};

TEST_P(ContextKind, SceneShowsShadowsGlassAndParticles) {
  // Quality and render scale are static, so they are set here rather than left to whatever an
  // earlier test chose. Level 1 is the one that draws shadows.
  Renderer::SetQualityLevel(1);
  Renderer::SetRenderScale(1.0f);
  auto window = test::OpenWindow(GetParam());
  ASSERT_TRUE(window);
  TestScene t(window.get());
  test::Picture a = t.Draw();
  ASSERT_EQ(a.w, 640);
  ASSERT_EQ(a.h, 360);
  // Each context writes its own file, so the second run does not overwrite the first one's
  // picture.
  EXPECT_TRUE(t.rs->Screenshot(test::OutPath(GetParam() ? "render_scene_es.png" : "render_scene.png")));
  // Variance is taken over brightness and is 0 for a picture of one flat colour.
  EXPECT_GT(a.Variance(), 0.001) << "picture looks blank";
  EXPECT_GT(t.rs->stats().drawCalls, 0);
  EXPECT_GT(t.rs->stats().shadowCasters, 0);

  // A radius of 3 averages 7 x 7 pixels, which evens out small differences between neighbouring
  // pixels. Shadowed ground must be at least a fifth darker than lit ground.
  float shadow = Luma(a.Around(t.Screen(t.shadowPoint), 3)), lit = Luma(a.Around(t.Screen(t.litPoint), 3));
  EXPECT_LT(shadow, lit * 0.8f) << "shadow " << shadow << " lit " << lit;

  // Through the pane the red box still shows, changed by the glass.
  glm::vec3 throughGlass = a.Around(t.Screen(t.redPoint));
  // Only the pane changes between the two pictures, so a difference at the red box comes from the
  // glass.
  t.pane->SetActive(false);
  test::Picture b = t.Draw();
  glm::vec3 bare = b.Around(t.Screen(t.redPoint));
  EXPECT_GT(bare.r, bare.g + 0.3f) << "the red box should be visible without glass";
  // The margin is smaller than for the bare box because the pane mixes its own pale tint into the
  // red.
  EXPECT_GT(throughGlass.r, throughGlass.g + 0.1f) << "glass hid what is behind it";
  EXPECT_GT(glm::length(throughGlass - bare), 0.05f) << "glass left no trace";

  // The burst brightens the pixels around it.
  glm::vec3 withBurst = a.Around(t.Screen(t.burstPoint), 4);
  // The pane is still hidden here but was visible in the first picture. That does not disturb the
  // comparison, as the burst is at x = -3.5 and the pane at x = 3.
  t.burst->Clear();
  test::Picture c = t.Draw();
  glm::vec3 without = c.Around(t.Screen(t.burstPoint), 4);
  EXPECT_GT(Luma(withBurst), Luma(without) + 0.1f);
  EXPECT_EQ(t.rs->stats().particles, 0);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the versions are
// written without dots.
INSTANTIATE_TEST_SUITE_P(Contexts, ContextKind, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("GlEs30") : std::string("Gl33Core"); });

TEST(RenderSystem, InstancesShareOneDrawCallPerMeshAndMaterial) {
  Renderer::SetQualityLevel(1);
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Scene scene;
  auto rs = RenderSystem::Install(scene, window.get());
  CreateGround(scene);
  auto box = Mesh::Box(glm::vec3(0.4f));
  auto red = Material::Create("red", {1, 0, 0, 1}), blue = Material::Create("blue", {0, 0, 1, 1});
  for (int i = 0; i < 1000; ++i) {
    GameObject* go = scene.CreateObject("piece");
    // Builds a wall of 40 columns and 25 rows: piece 999 is in column 39, row 24, at x = 9.5 and y
    // = 11.
    go->transform().SetPosition({(i % 40) * 0.5f - 10.0f, 0.2f + (i / 40) * 0.45f, 8.0f});
    // Colours alternate from piece to piece, so two batches are possible only if the renderer
    // groups by material instead of following creation order.
    go->AddComponent<MeshRenderer>(box, i % 2 ? red : blue);
  }
  GameObject* cam = scene.CreateObject("cam");
  cam->transform().SetPosition({0, 6, -14});
  cam->transform().LookAt({0, 4, 8});
  cam->AddComponent<Camera>();
  scene.Frame(1.0 / 60);
  const RenderStats& s = rs->stats();
  // The 1000 pieces plus the ground. The ground receives shadows but is not counted among the
  // casters.
  EXPECT_EQ(s.instances, 1001);
  EXPECT_EQ(s.shadowCasters, 1000);
  // Sky, ground, two colour batches, one shadow batch.
  EXPECT_EQ(s.drawCalls, 5);
}

// A box whose -Z face (towards the camera) is its own submesh, as a piece's inner faces are.
TEST(RenderSystem, EachSubmeshDrawsWithItsOwnMaterialAndLinesDraw) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Scene scene;
  auto rs = RenderSystem::Install(scene, window.get());
  auto mesh = Mesh::Box();
  // Box faces are added +X, -X, +Y, -Y, +Z, -Z: the last six indices are the -Z face.
  const uint32_t n = static_cast<uint32_t>(mesh->indices.size());
  // Each entry is a first index and a count. For 36 indices that is {0, 30} for five faces and
  // {30, 6} for the last one.
  mesh->submeshes = {{0, n - 6}, {n - 6, 6}};
  mesh->MarkChanged();
  GameObject* go = scene.CreateObject("piece");
  auto* r = go->AddComponent<MeshRenderer>(mesh, Material::Create("blue", {0.1f, 0.2f, 0.9f, 1}));
  // Materials pair with submeshes by position: blue came in through the constructor as 0, and this
  // makes red 1.
  r->materials.push_back(Material::Create("red", {0.9f, 0.1f, 0.1f, 1}));
  GameObject* cam = scene.CreateObject("cam");
  // From here the camera looks straight at the -Z face, so the picture's centre at (320, 180)
  // shows that submesh alone.
  cam->transform().SetPosition({0, 0, -3});
  Camera* c = cam->AddComponent<Camera>();
  scene.Frame(1.0 / 60);
  glm::vec3 centre = test::Grab(*rs).Around({320, 180});
  EXPECT_GT(centre.r, centre.b + 0.3f) << "the -Z face is submesh 1: red";
  r->materials.pop_back();  // a submesh past the end uses the last material
  scene.Frame(1.0 / 60);
  centre = test::Grab(*rs).Around({320, 180});
  EXPECT_GT(centre.b, centre.r + 0.3f);

  // A bright line across the sky above the box.
  glm::vec3 a = c->ScreenToWorldPoint({100, 320, 10}), b = c->ScreenToWorldPoint({540, 320, 10});
  // Sampled from the last frame, before the line exists, as the reference for the same pixel
  // later. The line runs from x = 100 to 540 at height 320, so its middle crosses this spot.
  glm::vec3 sky = test::Grab(*rs).Around({320, 320});
  auto* line = scene.CreateObject("bolt")->AddComponent<LineRenderer>();
  line->positions = {a, (a + b) * 0.5f, b};
  line->startWidth = line->endWidth = 0.4f;
  line->startColor = line->endColor = {1.0f, 0.2f, 0.9f, 1.0f};
  int before = rs->stats().drawCalls;
  scene.Frame(1.0 / 60);
  // Three points still make one draw call, not one per segment.
  EXPECT_EQ(rs->stats().drawCalls, before + 1);
  glm::vec3 lit = test::Grab(*rs).Around({320, 320});
  EXPECT_GT(lit.r, sky.r + 0.05f) << "the line shows over the sky";
}

TEST(RenderSystem, LoweredQualityDropsShadowsAndRenderScaleKeepsWindowSize) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Renderer::SetQualityLevel(0);
  Renderer::SetRenderScale(0.5f);
  {
    // The inner scope destroys the scene while the lowered settings are still in force; they are
    // put back only afterwards.
    TestScene t(window.get());
    test::Picture a = t.Draw();
    EXPECT_TRUE(t.rs->Screenshot(test::OutPath("render_quality0_scale50.png")));
    // Half scale applies to the scene's internal resolution; the picture read back keeps the
    // window's size.
    EXPECT_EQ(a.w, 640);
    EXPECT_EQ(a.h, 360);
    EXPECT_GT(a.Variance(), 0.001);
    EXPECT_EQ(t.rs->stats().shadowCasters, 0);
    float shadow = Luma(a.Around(t.Screen(t.shadowPoint), 3)), lit = Luma(a.Around(t.Screen(t.litPoint), 3));
    // Without shadows the two ground points should look nearly alike. The 15% allowance is for
    // uneven ground colour and stays clear of the 20% drop the shadow test demands.
    EXPECT_GT(shadow, lit * 0.85f);
  }
  // Values that are too small are raised to 0.25 rather than rejected.
  Renderer::SetRenderScale(0.01f);
  EXPECT_FLOAT_EQ(Renderer::renderScale(), 0.25f);
  Renderer::SetQualityLevel(1);
  Renderer::SetRenderScale(1.0f);
}

TEST(RenderSystem, OverlaysDrawAfterTheSceneAndShowInScreenshots) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  TestScene t(window.get());
  int calls = 0, seenW = 0, seenH = 0;
  int id = t.rs->AddOverlay([&](int w, int h) {
    ++calls;
    seenW = w, seenH = h;
    // The scissor box limits the clear to the bottom-left 20 x 20 pixels, which is where At(5, 5)
    // looks. It has to be switched off again, or it would clip whatever is drawn next.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 20, 20);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  test::Picture a = t.Draw();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenW, 640);
  EXPECT_EQ(seenH, 360);
  // Exact comparison is possible because 0 and 1 are stored as 0 and 255 without rounding, and
  // because nothing is drawn over the overlay.
  EXPECT_EQ(a.At(5, 5), glm::vec3(1, 0, 1));
  t.rs->RemoveOverlay(id);
  test::Picture b = t.Draw();
  EXPECT_EQ(calls, 1);
  EXPECT_NE(b.At(5, 5), glm::vec3(1, 0, 1));
}

TEST(RenderSystem, HeadlessKeepsBooksAndDrawsNothing) {
  MemoryLogSink log;
  Scene scene;
  // A null window means headless: the scene still runs frames and the system still becomes the
  // current one, but no draw calls are made.
  auto rs = RenderSystem::Install(scene, nullptr);
  EXPECT_EQ(RenderSystem::Current(), rs.get());
  GameObject* go = scene.CreateObject("fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->rateOverTime = 100;
  go->AddComponent<MeshRenderer>(Mesh::Box(), test::Look("stone"));
  scene.CreateObject("cam")->AddComponent<Camera>();
  // Ten frames are about 0.17 s, enough for roughly 16 particles at 100 per second.
  for (int i = 0; i < 10; ++i) scene.Frame(1.0 / 60);
  EXPECT_EQ(rs->stats().drawCalls, 0);
  EXPECT_GT(ps->particleCount(), 0) << "particles simulate without a window";
  EXPECT_FALSE(Renderer::Screenshot(test::OutPath("never.png")));
  EXPECT_TRUE(log.Contains("no frame"));
}

TEST(RenderSystem, BrokenMeshIsLoggedOnceAndSkipped) {
  MemoryLogSink log;
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  TestScene t(window.get());
  auto bad = std::make_shared<Mesh>();
  bad->name = "bad";
  bad->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Index 7 points past the three positions. The mesh must be refused as a whole, not drawn in
  // part.
  bad->indices = {0, 1, 7};
  bad->MarkChanged();
  t.scene.CreateObject("bad")->AddComponent<MeshRenderer>(bad, test::Look("stone"));
  // Three frames meet the same bad mesh, yet the message may appear only once. The rest of the
  // scene must still be drawn, hence the check for more than 3 draw calls.
  for (int i = 0; i < 3; ++i) t.Draw();
  EXPECT_EQ(log.Count("index out of range"), 1);
  EXPECT_GT(t.rs->stats().drawCalls, 3);
}

TEST(RenderSystem, ScreenshotWithoutAFrameFailsCleanly) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Scene scene;
  auto rs = RenderSystem::Install(scene, window.get());
  EXPECT_FALSE(rs->Screenshot(test::OutPath("none.png")));
  // The scene has no camera and no objects, and a frame of it still counts as a picture that can
  // be saved.
  scene.Frame(1.0 / 60);
  EXPECT_TRUE(rs->Screenshot(test::OutPath("empty_scene.png")));
  // Also readable straight from the window's back buffer before the swap.
  EXPECT_TRUE(window->SaveScreenshot(test::OutPath("empty_scene_window.png")));
}

}  // namespace
}  // namespace qorm
