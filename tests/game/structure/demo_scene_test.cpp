// The look showcase renders in both context kinds; its picture is kept for review.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "game/structure/DemoScene.h"
#include "game/structure/ProceduralTextures.h"
#include "engine/core/Log.h"
#include "engine/render/Render.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace qorm {
namespace {

TEST(DemoScene, RendersALitPicture) {
  auto window = test::OpenWindow(false, 1280, 720);
  ASSERT_TRUE(window);
  Scene scene;
  auto rs = RenderSystem::Install(scene, window.get());
  BuildDemoScene(scene);
  ASSERT_NE(Camera::main(), nullptr);
  // Half a second of frames gives the particle effects time to put something on screen before the
  // picture is taken.
  for (int i = 0; i < 30; ++i) scene.Frame(1.0 / 60);
  test::Picture p = test::Grab(*rs);
  EXPECT_TRUE(rs->Screenshot(test::OutPath("demo_scene.png")));
  // A picture of one flat colour has a variance of 0, so this catches an empty or unlit frame
  // without comparing it to a stored image.
  EXPECT_GT(p.Variance(), 0.001);
  EXPECT_GT(rs->stats().particles, 0);
  EXPECT_LT(rs->stats().drawCalls, 30);
  // A close look at edges, shadows and textures.
  Camera* cam = Camera::main();
  cam->transform().SetPosition({-1.0f, 2.2f, -2.5f});
  cam->transform().LookAt({1.0f, 0.8f, 2.0f});
  // The moved camera takes effect only in a newly drawn frame, so one is needed before the second
  // screenshot.
  scene.Frame(1.0 / 60);
  EXPECT_TRUE(rs->Screenshot(test::OutPath("demo_scene_closeup.png")));
}

TEST(ProceduralTextures, UnknownLookIsLoggedAndNull) {
  // The sink must exist before the lookup so that it catches the message.
  MemoryLogSink log;
  EXPECT_FALSE(ProceduralTexture("no-such-look"));
  EXPECT_TRUE(log.Contains("no procedural texture"));
  EXPECT_TRUE(ProceduralTexture("burning")) << "the fire's looks are reachable by name too";
}

}  // namespace
}  // namespace qorm
