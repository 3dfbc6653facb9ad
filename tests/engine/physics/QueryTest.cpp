/*
 * Checks what raycasts and sphere overlaps report, and how ignored pairs and layer rules change
 * what bodies collide with. Most query tests place shapes at known positions and ask just inside
 * and just outside their reach, often without running a frame, so new colliders must be visible to
 * queries at once. Solid colliders are reported and triggers are left out. The collision tests at
 * the end do run the scene, and judge the outcome by the height at which a box comes to rest.
 */
#include <algorithm>
#include <random>

#include "tests/engine/physics/Fixture.h"

namespace qorm::test {
namespace {

using QueryTest = PhysicsFixture;

TEST_F(QueryTest, RaycastMaskSkipsALayerAndTriggers) {
  Ground();
  GameObject* shield = scene.CreateObject("shield");
  shield->layer = 8;
  shield->transform().SetPosition({0, 1, 5});
  shield->AddComponent<BoxCollider>();
  GameObject* ghost = scene.CreateObject("ghost");
  ghost->transform().SetPosition({0, 1, 7});
  auto* g = ghost->AddComponent<BoxCollider>();
  g->SetIsTrigger(true);
  GameObject* wall = scene.CreateObject("wall");
  wall->transform().SetPosition({0, 1, 10});
  wall->AddComponent<BoxCollider>();
  // Every bit but bit 8 is set, so the shield's layer is the one left out.
  const uint32_t aim = ~(1u << 8);
  auto all = Physics::Raycast({0, 1, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->collider->gameObject(), shield);
  // The shield's centre is at z = 5 and its near face half a metre closer, at 4.5. The same sum
  // puts the wall's face at 9.5.
  EXPECT_NEAR(all->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(all->normal.z, -1.0f, 1e-3f);
  auto aimed = Physics::Raycast({0, 1, 0}, {0, 0, 1}, 100, aim);
  ASSERT_TRUE(aimed);
  EXPECT_EQ(aimed->collider->gameObject(), wall);
  EXPECT_NEAR(aimed->point.z, 9.5f, 1e-3f);
  EXPECT_EQ(aimed->rigidbody, nullptr);
  // The range ends at 9.0, half a metre short of the wall's face, and the mask hides the shield.
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 9.0f, aim));
  auto hits = Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, 100);
  // The ghost stands between the two but is a trigger, so it is missing here. The nearer hit comes
  // first.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider->gameObject(), shield);
  EXPECT_EQ(hits[1].collider->gameObject(), wall);
}

TEST_F(QueryTest, RaycastReportsTheBodyAndTheChildCollider) {
  GameObject* root = scene.CreateObject("root");
  root->transform().SetPosition({0, 0, 5});
  root->AddComponent<Rigidbody>()->SetUseGravity(false);
  GameObject* left = scene.CreateObject("left", root);
  left->transform().SetLocalPosition({-2, 0, 0});
  left->AddComponent<BoxCollider>();
  GameObject* right = scene.CreateObject("right", root);
  right->transform().SetLocalPosition({2, 0, 0});
  auto* rc = right->AddComponent<BoxCollider>();
  // The ray runs along x = 2, through the right child. The hit names the child's own collider, but
  // the body is the one on the root.
  auto hit = Physics::Raycast({2, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, rc);
  EXPECT_EQ(hit->rigidbody, root->GetComponent<Rigidbody>());
}

TEST_F(QueryTest, OverlapSphereFindsSolidCollidersOnly) {
  Ground();
  Box("near", {1, 0.5f, 0});
  Box("far", {10, 0.5f, 0});
  GameObject* t = scene.CreateObject("trigger");
  t->AddComponent<SphereCollider>()->SetIsTrigger(true);
  // The mask drops layer 4, where the fixture puts the ground. The near box's face is 0.5 m from
  // the centre, within the radius of 1, and the far box's is 9.5 m away.
  std::vector<Collider*> found = Physics::OverlapSphere({0, 0.5f, 0}, 1.0f, ~(1u << 4));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->gameObject()->name, "near");
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 1.0f).size(), 2u);  // and the ground
}

// A 0.5 m probe against each kind of shape (rotated, static or on a body), just inside and just
// outside its reach. Hulls reach no further than their points (Bullet's margin is taken inside).
struct ShapeReach {
  // The offsets are in world axes, from the shape's position to the probe's centre, so they
  // already allow for the quarter turn.
  const char* shape;
  glm::vec3 inside, outside;
};
// GoogleTest calls this to show the parameter by its shape name instead of as raw bytes.
void PrintTo(const ShapeReach& r, std::ostream* os) { *os << r.shape; }

class OverlapShapeTest : public PhysicsFixture, public ::testing::WithParamInterface<ShapeReach> {};

TEST_P(OverlapShapeTest, FindsTheShapeOnlyWithinReach) {
  const ShapeReach& c = GetParam();
  const std::string kind = c.shape;
  GameObject* go = scene.CreateObject(kind);
  go->transform().SetPosition({10, 5, 0});
  go->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));  // local +Y = world -X
  Collider* want = nullptr;
  if (kind == "box") {
    want = go->AddComponent<BoxCollider>();
  } else if (kind == "sphere") {
    want = go->AddComponent<SphereCollider>();
  } else if (kind == "capsule") {
    want = go->AddComponent<CapsuleCollider>();  // r 0.5, 2 m along local Y
  } else if (kind == "hull") {
    auto* mc = go->AddComponent<MeshCollider>();
    mc->SetHull(ConvexHull::Create(BoxCorners(glm::vec3(0.5f))));
    want = mc;
  } else {  // compound body: a box here and one 2 m along local X (world +Y)
    go->AddComponent<BoxCollider>();
    GameObject* child = scene.CreateObject("child", go);
    child->transform().SetLocalPosition({2, 0, 0});
    // The child's collider is the one expected, so the query must tell the parts of one body
    // apart.
    want = child->AddComponent<BoxCollider>();
    go->AddComponent<Rigidbody>()->SetUseGravity(false);
  }
  const glm::vec3 at(10, 5, 0);
  const std::vector<Collider*> in = Physics::OverlapSphere(at + c.inside, 0.5f);
  EXPECT_NE(std::find(in.begin(), in.end(), want), in.end());
  // The scene has no ground or other objects, so an empty result means that the shape itself was
  // missed.
  EXPECT_TRUE(Physics::OverlapSphere(at + c.outside, 0.5f).empty());
}

// Reach is the shape's extent plus the probe's 0.5 m. At the box edge, 0.78 leaves 0.28 on two
// axes, a distance of 0.40, while 0.88 leaves 0.38 and 0.54. The turned capsule extends 1 m along
// x, so 1.45 touches and 1.55 does not. The index in the test name is needed because shapes repeat
// and names must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, OverlapShapeTest,
                         ::testing::Values(ShapeReach{"box", {0.95f, 0, 0}, {1.05f, 0, 0}},
                                           ShapeReach{"box", {0.78f, 0.78f, 0}, {0.88f, 0.88f, 0}},  // corner
                                           ShapeReach{"sphere", {0, 0.95f, 0}, {0, 1.05f, 0}},
                                           ShapeReach{"capsule", {-1.45f, 0, 0}, {-1.55f, 0, 0}},
                                           ShapeReach{"capsule", {0.3f, 0.95f, 0}, {0.3f, 1.05f, 0}},
                                           ShapeReach{"hull", {0, 0, 0.99f}, {0, 0, 1.02f}},
                                           ShapeReach{"hull", {0.3f, 0.2f, 0}, {1.2f, 1.2f, 0}},  // near its middle; past its corners
                                           ShapeReach{"hull", {0.75f, 0.75f, 0.75f}, {0.85f, 0.85f, 0.85f}},  // a corner
                                           ShapeReach{"compound", {0, 2.95f, 0}, {0, 3.05f, 0}}),
                         [](const auto& info) { return std::string(info.param.shape) + std::to_string(info.index); });

TEST_F(QueryTest, PreparedShapeFollowsAScaleChangeBeforeTheSwitchOn) {
  GameObject* go = scene.CreateObject("piece");
  go->SetActive(false);
  auto* mc = go->AddComponent<MeshCollider>();
  mc->SetHull(ConvexHull::Create(BoxCorners(glm::vec3(0.5f))));
  // Prepares the shape at scale 1 on purpose, so that the later scale change would expose a stale
  // one. At scale 2 the face is at x = 1 and the probe reaches back to 0.9; at scale 1 the face is
  // at 0.5, out of reach.
  mc->PrepareShape();
  go->transform().SetLocalScale(glm::vec3(2));
  go->SetActive(true);
  EXPECT_EQ(Physics::OverlapSphere({1.4f, 0, 0}, 0.5f).size(), 1u);  // reached at scale 2 only
}

// Overlaps against a hull take several shortcuts before GJK; all must agree with the exact answer.
// A box given as a hull collides as the box with its edges and corners rounded by the margin.
TEST_F(QueryTest, HullOverlapAgreesWithTheExactDistance) {
  const glm::vec3 half(0.5f, 0.3f, 0.2f);
  GameObject* go = scene.CreateObject("hull");
  const glm::vec3 at(3, 4, 5);
  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
  go->transform().SetPositionAndRotation(at, turn);
  go->AddComponent<MeshCollider>()->SetHull(ConvexHull::Create(BoxCorners(half)));
  // A fixed seed gives the same probes on every run with the same library.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.2f, 1.2f), radius(0.02f, 0.8f);
  int checked = 0;
  for (int i = 0; i < 2000; ++i) {
    const glm::vec3 local(u(rng), u(rng), u(rng));
    const float r = radius(rng);
    const float margin = 0.04f;
    // Distance to the box shrunk by the margin, less the margin again, which rounds edges and
    // corners. For local (0.96, 0, 0) the shrunk half width is 0.46, so the result is 0.5 - 0.04 =
    // 0.46. Inside the shrunk box it is -0.04, which counts as found for any radius.
    const float dist = glm::length(glm::max(glm::abs(local) - (half - margin), glm::vec3(0))) - margin;
    if (std::abs(dist - r) < 2e-3f) continue;  // too close to call in floats
    // The probe is turned and moved with the hull, and rotation keeps lengths, so the distance
    // worked out in local axes still holds.
    const bool found = !Physics::OverlapSphere(at + turn * local, r).empty();
    EXPECT_EQ(found, dist <= r) << "probe " << i << " distance " << dist << " radius " << r;
    ++checked;
  }
  // Makes sure the skip above drops fewer than 100 of the 2000 probes.
  EXPECT_GT(checked, 1900);
}

TEST_F(QueryTest, IgnoreCollisionLetsOneBoxFallThroughAnother) {
  Ground();
  GameObject* low = Box("low", {0, 0.5f, 0});
  GameObject* high = Box("high", {0, 3, 0});
  Physics::IgnoreCollision(low->GetComponent<Collider>(), high->GetComponent<Collider>());
  Run(2.0f);
  // Both boxes end at the same height, sharing the same space. Had they collided, the high one
  // would rest on the low one at 1.5.
  EXPECT_NEAR(high->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(low->transform().position().y, 0.5f, 0.05f);
}

TEST_F(QueryTest, LayerMatrixSendsLayerTwoThroughEverythingButTheGround) {
  Ground(4);
  for (int l = 0; l < 32; ++l)
    if (l != 4) Physics::SetLayerCollision(2, l, false);
  // This getter has the opposite sense to the setter: true means that the layers do not collide.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(2, 0));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(2, 4));
  Box("block", {0, 0.5f, 0});
  GameObject* loose = Box("loose", {0, 3, 0});
  // In 0.3 s the box falls less than half a metre, so it is still well above the block when its
  // layer changes. If the new layer were not picked up, it would stop on the block at 1.5.
  Run(0.3f);
  loose->layer = 2;  // moved to layer 2 while falling
  Run(2.0f);
  EXPECT_NEAR(loose->transform().position().y, 0.5f, 0.05f);
  GameObject* other = Box("other", {5, 3, 0});
  // Here the layer is set before the box's first step, whereas the loose box changed in mid-air.
  other->layer = 2;
  Run(2.0f);
  EXPECT_NEAR(other->transform().position().y, 0.5f, 0.05f);  // the ground still holds it
}

}  // namespace
}  // namespace qorm::test
