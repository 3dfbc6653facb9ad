// Meshes, cameras and the left-handed conventions, without a GL context.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace qorm {
namespace {

// Each triangle's cross product must point away from the shape. In a left-handed space, that is
// the normal of a face wound clockwise as seen from outside.
TEST(Mesh, GeneratedShapesWindClockwiseFromOutside) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
  } cases[] = {{"box", Mesh::Box({2, 1, 3})}, {"sphere", Mesh::Sphere()}, {"cylinder", Mesh::Cylinder()},
               {"plane", Mesh::Plane({4, 4})}};
  for (const Case& c : cases) {
    const Mesh& m = *c.mesh;
    ASSERT_EQ(m.indices.size() % 3, 0u) << c.name;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], d = m.positions[m.indices[i + 2]];
      glm::vec3 faceN = glm::cross(b - a, d - a);
      glm::vec3 centroid = (a + b + d) / 3.0f;
      // A centroid works as an outward direction only for convex shapes around the origin. The
      // plane's centroids lie in the plane itself and would give a dot product of 0, so up is used
      // instead.
      glm::vec3 outward = c.mesh->name == "Plane" ? glm::vec3(0, 1, 0) : centroid;
      EXPECT_GT(glm::dot(faceN, outward), 0.0f) << c.name << " triangle " << i / 3;
    }
  }
  auto box = Mesh::Box({2, 1, 3});
  // Extents are half sizes, so a 2 x 1 x 3 box gives 1, 0.5 and 1.5.
  EXPECT_EQ(box->bounds().extents, glm::vec3(1, 0.5f, 1.5f));
  EXPECT_EQ(box->submeshCount(), 1u);
}

TEST(Mesh, RecalculateNormalsPointOutOfClockwiseFaces) {
  Mesh m;
  // The edges are +Z and +X, and cross(+Z, +X) is +Y, so the expected normal points straight up.
  m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  m.indices = {0, 1, 2};
  m.RecalculateNormals();
  EXPECT_NEAR(m.normals[0].y, 1.0f, 1e-6f);
  Mesh copy(m);
  EXPECT_EQ(copy.positions, m.positions);
  EXPECT_EQ(copy.gpu().vao, 0u);
}

TEST(Camera, LeftHandedProjectionAndRays) {
  Scene scene;
  Camera::SetScreenSize(800, 600);
  GameObject* go = scene.CreateObject("cam");
  Camera* cam = go->AddComponent<Camera>();
  go->transform().SetPosition({0, 0, -10});
  // The camera looks along +Z from z = -10, so the origin lands at the middle of 800 x 600, and
  // the returned z is its depth of 10 units.
  glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 300, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 400) << "+X is to the right";
  EXPECT_GT(cam->WorldToScreenPoint({0, 1, 0}).y, 300) << "+Y is up";
  // Positive yaw turns right: a target at +X comes to the centre.
  go->transform().SetPosition({0, 0, 0});
  go->transform().SetEulerAngles({0, 90, 0});
  EXPECT_NEAR(cam->WorldToScreenPoint({5, 0, 0}).x, 400, 1e-3);
  go->transform().SetEulerAngles({0, 0, 0});
  for (glm::vec2 s : {glm::vec2(400, 300), glm::vec2(10, 20), glm::vec2(790, 580)}) {
    Ray r = cam->ScreenPointToRay(s);
    // A point any distance along the ray has to project back to the pixel the ray came from; 7
    // units is arbitrary.
    glm::vec3 back = cam->WorldToScreenPoint(r.GetPoint(7.0f));
    EXPECT_NEAR(back.x, s.x, 0.01f);
    EXPECT_NEAR(back.y, s.y, 0.01f);
  }
  glm::vec3 w = cam->ScreenToWorldPoint({100, 100, 5});
  EXPECT_NEAR(cam->WorldToScreenPoint(w).z, 5, 1e-3);
  // The screen size is static, so the 800 x 600 set above would otherwise carry over to later
  // tests in the process.
  Camera::SetScreenSize(1280, 720);
}

TEST(Camera, MainPrefersTheTaggedEnabledCamera) {
  Scene scene;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = scene.CreateObject("a")->AddComponent<Camera>();
  GameObject* bo = scene.CreateObject("b");
  bo->tag = "MainCamera";
  Camera* b = bo->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), b);
  // With the tagged camera disabled, the untagged one takes over. Once that is destroyed too, b
  // still exists but is disabled, so the answer is null.
  b->SetEnabled(false);
  EXPECT_EQ(Camera::main(), a);
  scene.DestroyImmediate(a->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(MeshRenderer, WorldBoundsFollowTheTransform) {
  Scene scene;
  GameObject* go = scene.CreateObject("r");
  auto* r = go->AddComponent<MeshRenderer>(Mesh::Box({2, 2, 2}), nullptr);
  go->transform().SetPosition({5, 1, 0});
  go->transform().SetLocalScale({2, 1, 1});
  // The box has half size 1; the x scale of 2 doubles only that extent, and the position moves the
  // centre.
  Bounds b = r->worldBounds();
  EXPECT_EQ(b.center, glm::vec3(5, 1, 0));
  EXPECT_EQ(b.extents, glm::vec3(2, 1, 1));
  EXPECT_EQ(MeshRenderer::all().size(), 1u);
  // Deactivating the object takes its renderer out of the static list, though the component still
  // exists.
  go->SetActive(false);
  EXPECT_TRUE(MeshRenderer::all().empty());
}

}  // namespace
}  // namespace qorm
