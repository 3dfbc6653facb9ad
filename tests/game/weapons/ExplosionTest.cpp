// The explosion field: set-up from the three sources, growth, the push reserve and the damage
// volume that precedes it.
#include <cmath>

#include "WeaponsFixture.h"
#include "game/structure/Debri.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/Explosion.h"

namespace qorm::testing {
namespace {

class ExplosionField : public WeaponsTest {
 protected:
  // The field is returned without a set-up. The test has to call one of the InitializeExplosion
  // forms before the field can act.
  Explosion* Field(glm::vec3 at = glm::vec3(0, 1, 0)) {
    GameObject* go = scene.CreateObject("Explosion");
    go->transform().SetPosition(at);
    return go->AddComponent<Explosion>();
  }
  // Without gravity, a speed measured on the body comes from the field alone.
  Rigidbody* FloatingBody(glm::vec3 at) {
    GameObject* go = scene.CreateObject("Body");
    go->transform().SetPosition(at);
    go->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.3f));
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    return rb;
  }
};

TEST_F(ExplosionField, TheThreeSetUpsFollowTheirSources) {
  Gun gun;
  gun.radius = 25;
  gun.force = 300;
  gun.duration = 40;
  Explosion* a = Field();
  a->InitializeExplosion(3.0f, 200.0f, 0.5f);
  // The grow time is 0.18 of the duration plus 0.06 s, here 0.15 s. The push reserve comes to 200
  // * 20 * 0.5 * 10 = 20000.
  EXPECT_FLOAT_EQ(a->maxRadTime, 0.18f * 0.5f + 0.06f);
  EXPECT_FLOAT_EQ(a->potentialForce, 200 * 20 * 0.5f * 10);
  Explosion* b = Field();
  b->InitializeExplosion(gun);
  EXPECT_FLOAT_EQ(b->maxRadius, 2.6f);
  // A gun stores its duration in hundredths of a second, so 40 becomes 0.4 s. The reserve below
  // uses the raw 40 and gives 18000.
  EXPECT_FLOAT_EQ(b->duration, 0.4f);
  EXPECT_FLOAT_EQ(b->potentialForce, 300 * 15 * 40 / 10.0f);  // from the stored duration
  Explosion* c = Field();
  c->InitializeExplosion(2.0f);
  // When only a radius is given, the force is derived from it: radius 2 gives 71 and a reserve of
  // 15 * 71 = 1065.
  EXPECT_FLOAT_EQ(c->maxForce, 71);
  EXPECT_FLOAT_EQ(c->potentialForce, 15 * 71);
  // Each gets a waking sphere above it.
  ASSERT_TRUE(c->awaker);
  // For radius 2 the sphere sits at 1 + 0.667 + 0.25, about 1.917, with a radius of 3.25, so it
  // reaches beyond the blast.
  EXPECT_NEAR(c->awaker->transform().position().y, 1 + 2.0f / 3 + 0.25f, 1e-4f);
  EXPECT_NEAR(c->awaker->collider->radius(), 1.5f * 2 + 0.25f, 1e-5f);
}

TEST_F(ExplosionField, AZeroForceWeaponRemovesItselfInItsFirstStep) {
  Gun gun;
  gun.force = 0;
  Explosion* e = Field();
  e->InitializeExplosion(gun);
  // The object is expected to vanish during the frames, so it is watched through a reference and
  // not through the raw pointer.
  Ref<GameObject> go = e->gameObject();
  Frames(3);
  EXPECT_FALSE(go);
}

TEST_F(ExplosionField, GrowsFromATenthToFullSizeInItsGrowTime) {
  Explosion* e = Field();
  e->InitializeExplosion(4.0f, 100.0f, 1.0f);  // grows in 0.24 s
  float last = 0;
  while (Time::time() - e->startTime < e->maxRadTime + 0.1f) {
    Frames(1);
    // The field grows in physics steps, so a frame without one has nothing new to check.
    if (Time::fixedStepCount() == 0) continue;
    EXPECT_GE(e->radius, 0.1f);
    EXPECT_GE(e->radius, last);
    last = e->radius;
  }
  // The loop runs 0.1 s past the grow time, so the radius must have stopped exactly at its
  // maximum.
  EXPECT_FLOAT_EQ(e->radius, 4.0f);
  EXPECT_TRUE(e->reactivated);
}

TEST_F(ExplosionField, TheReserveStopsTheWalkAfterTheBodyThatSpentIt) {
  Explosion* e = Field({0, 5, 0});
  e->InitializeExplosion(5.0f, 100.0f, 1.0f);
  // Size and force are set by hand, which tests one push at full strength without waiting for the
  // field to grow.
  e->radius = 5;
  e->force = 100;
  e->potentialForce = 250;  // enough for two and a half pushes
  Rigidbody* bodies[4];
  for (int i = 0; i < 4; ++i) {
    // All four bodies are within the radius of 5 and are listed from near to far, so only the
    // reserve can make the last one differ.
    bodies[i] = FloatingBody({1.0f + static_cast<float>(i) * 0.5f, 5, 0});
    e->_objects.push_back({bodies[i]->gameObject(), bodies[i]});
  }
  Frames(1);  // bodies enter the world
  // The frame may already have pushed the bodies and used up some reserve, so both are set back.
  // The walk then goes from 250 to 150 to 50, and the third push spends the rest.
  e->potentialForce = 250;
  for (Rigidbody* rb : bodies) rb->SetVelocity(glm::vec3(0));
  e->PushObjects();
  EXPECT_GT(bodies[0]->velocity().x, 0);
  EXPECT_GT(bodies[1]->velocity().x, 0);
  EXPECT_GT(bodies[2]->velocity().x, 0) << "the body that exhausted the reserve is still pushed";
  EXPECT_EQ(bodies[3]->velocity().x, 0);
  EXPECT_LE(e->potentialForce, 1);
}

TEST_F(ExplosionField, ANegativeForcePullsWithoutLift) {
  Explosion* e = Field({0, 5, 0});
  e->InitializeExplosion(5.0f, -400.0f, 1.0f);
  Rigidbody* rb = FloatingBody({2, 5, 0});
  Frames(1);
  e->_objects.push_back({rb->gameObject(), rb});
  e->radius = 5;
  e->force = -400;
  rb->SetVelocity(glm::vec3(0));
  e->PushObjects();
  EXPECT_LT(rb->velocity().x, 0);
  // The body is level with the field, so the pull is purely sideways, and an added lift would show
  // up as vertical speed.
  EXPECT_NEAR(rb->velocity().y, 0, 1e-4f);
}

TEST_F(ExplosionField, ABreakerBreaksBlocksThenItsFieldPushesThePieces) {
  Destructable* a = Block("Cube", "Stone", {0, 0.5f, 0});
  Destructable* b = Block("Cube", "Stone", {0, 1.5f, 0});
  Block("Cube", "Stone", {8, 0.5f, 0});
  Arm();
  GameObject* go = scene.CreateObject("Breaker");
  // The breaker stands just outside the stack at the height where the two blocks meet, so it
  // reaches both.
  go->transform().SetPosition({0.6f, 1.0f, -0.6f});
  auto* br = go->AddComponent<Breaker>();
  Gun gun;
  gun.radius = 20;
  gun.force = 200;
  gun.duration = 30;
  br->SetGun(&gun);
  br->Fire();
  // Breaking may destroy the blocks, so the raw pointers must not be used after the frames. A
  // block counts as broken when it is gone or merely inactive.
  Ref<Destructable> ra = a, rb = b;
  Frames(4);
  EXPECT_FALSE(ra && ra->gameObject()->activeInHierarchy());
  EXPECT_FALSE(rb && rb->gameObject()->activeInHierarchy());
  // The field takes over and throws pieces outwards and up.
  auto fields = scene.FindObjectsOfType<Explosion>();
  // Two blocks break, yet the breaker leaves only one field behind.
  ASSERT_EQ(fields.size(), 1u);
  GameSeconds(0.2f);
  float fastest = 0;
  for (Debri* d : scene.FindObjectsOfType<Debri>())
    if (Rigidbody* body = d->myrigidbody.Get()) fastest = std::max(fastest, glm::length(body->velocity()));
  // Shielded pieces may hardly move, so only the fastest is checked.
  EXPECT_GT(fastest, 3.0f);
  // Together with the 0.2 s above this is well past the duration of 0.3 s.
  GameSeconds(0.5f);
  EXPECT_TRUE(scene.FindObjectsOfType<Explosion>().empty()) << "the field ends with its duration";
}

}  // namespace
}  // namespace qorm::testing
