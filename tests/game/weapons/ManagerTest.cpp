// Merging of detonation requests and fresh breakers, and the camera shake.
#include <cmath>

#include "WeaponsFixture.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/Charge.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {
namespace {

// Follows an explosion request from the queue to a live breaker and checks where it may merge on
// the way. ProcessNewExplosion puts requests in explosionsToSpawn, and the next frame turns them
// into breakers; a later request can merge at either stage, under different rules. The tests
// therefore look at the queue before running a frame and at the breakers after it. Requests give
// radius in tenths of a unit, while VolumeMerge takes units and returns tenths.
class Manager : public WeaponsTest {
 protected:
  ExplosionManager* m() const { return weapons.explosions; }
};

TEST_F(Manager, VolumeMergeHoldsBothSpheres) {
  // Volumes add, so the cubes of the radii do: the cube root of 27 + 27 is about 3.78, which
  // becomes 37 tenths after truncation.
  EXPECT_EQ(ExplosionManager::VolumeMerge(3, 3), 37);
  EXPECT_EQ(ExplosionManager::VolumeMerge(2, 0), 20);
  EXPECT_EQ(ExplosionManager::VolumeMerge(1, 2), static_cast<int>(10 * std::cbrt(9.0f)));
}

TEST_F(Manager, RequestsOfOneFrameMergeByDistanceOverSummedRadius) {
  struct Case {
    float apart;
    size_t queued;
  } cases[] = {{1.0f, 1}, {2.3f, 1}, {3.0f, 2}};
  // With radii of 3 units each the sum is 6, so the ratios are 0.17, 0.38 and 0.5. The first two
  // merge and the last does not.
  for (const Case& c : cases) {
    m()->explosionsToSpawn.clear();
    m()->ProcessNewExplosion(30, 200, 25, {0, 1, 0}, nullptr);
    m()->ProcessNewExplosion(30, 100, 40, {c.apart, 1, 0}, nullptr);
    ASSERT_EQ(m()->explosionsToSpawn.size(), c.queued) << c.apart;
    if (c.queued == 1) {
      const ExplosionToSpawn& q = m()->explosionsToSpawn[0];
      EXPECT_EQ(q.radius, 37);
      // The larger force is kept and a small share of the other added: 200 + 4 = 204. Duration
      // works the same way with integer division: 40 + 25 / 20 = 41.
      EXPECT_EQ(q.force, 100 / 25 + 200);
      EXPECT_EQ(q.duration, 25 / 20 + 40);
      EXPECT_FLOAT_EQ(q.position.x, c.apart / 2);
    }
  }
  // A third request is compared with the merged entry.
  m()->explosionsToSpawn.clear();
  m()->ProcessNewExplosion(30, 200, 25, {0, 1, 0}, nullptr);
  m()->ProcessNewExplosion(30, 200, 25, {1, 1, 0}, nullptr);
  // The first two have become one entry of radius 3.7 at x = 0.5, exactly where this one lands.
  // The cube root of 3.7^3 + 3^3 is about 4.27, giving 42.
  m()->ProcessNewExplosion(30, 200, 25, {0.5f, 1, 0}, nullptr);
  EXPECT_EQ(m()->explosionsToSpawn.size(), 1u);
  EXPECT_EQ(m()->explosionsToSpawn[0].radius, ExplosionManager::VolumeMerge(3.7f, 3.0f));
}

TEST_F(Manager, AFreshBreakerMergesOnlyWithinPointFourUnitsAndForcesAdd) {
  for (float apart : {0.3f, 0.5f}) {
    m()->ClearBreakers();
    m()->ProcessNewExplosion(30, 200, 25, {0, 1, 0}, nullptr);
    // This frame empties the queue into a live breaker, so the next request meets the breaker rule
    // and not the queue rule.
    Frames(1);
    ASSERT_EQ(m()->breakers.size(), 1u);
    Ref<Breaker> first = m()->breakers[0];
    // By the queue rule both distances would merge, as 0.5 / 6 is far below the limit. Against a
    // live breaker a fixed distance counts instead, whatever the radii.
    m()->ProcessNewExplosion(30, 150, 40, {apart, 1, 0}, nullptr);
    if (apart < 0.4f) {
      ASSERT_EQ(m()->explosionsToSpawn.size(), 1u);
      // Here the forces add in full, 200 + 150, and the longer duration is kept without an extra
      // share.
      EXPECT_EQ(m()->explosionsToSpawn[0].force, 350);
      EXPECT_EQ(m()->explosionsToSpawn[0].duration, 40);
      EXPECT_TRUE(m()->breakers.empty());
      Frames(1);
      EXPECT_FALSE(first) << "the merged breaker is stopped";
    } else {
      EXPECT_EQ(m()->explosionsToSpawn.size(), 1u);
      EXPECT_EQ(m()->explosionsToSpawn[0].force, 150);
      EXPECT_EQ(m()->breakers.size(), 1u);
    }
    Frames(6);
  }
}

TEST_F(Manager, ShakeFallsWithDistanceAndAgeAndFarSourcesStay) {
  camera()->transform().SetPosition({0, 2, 0});
  // A source of age zero at the camera itself gives the undiminished value, about 0.72.
  m()->shakeSources = {{100, 1.0f, Time::time(), {0, 2, 0}}};
  EXPECT_NEAR(m()->CalculateShake(), std::sqrt(1.05f) / std::sqrt(2.0f), 1e-4f);
  m()->shakeSources = {{100, 1.0f, Time::time(), {30, 2, 0}}};
  EXPECT_EQ(m()->CalculateShake(), 0);
  GameSeconds(2);
  EXPECT_EQ(m()->CalculateShake(), 0);
  EXPECT_EQ(m()->shakeSources.size(), 1u) << "a source beyond the shake distance is never removed";
  // A zero lifetime has already run out. CalculateShake also tidies the list, so calling it
  // removes this source, which is within reach.
  m()->shakeSources = {{100, 0.0f, Time::time(), {0, 2, 0}}};
  EXPECT_EQ(m()->CalculateShake(), 0);
  EXPECT_TRUE(m()->shakeSources.empty());
}

// Twenty rockets fired together at one spot of a wall.
TEST_F(Manager, ASalvoIntoOneSpotMergesIntoFewerLargerExplosionsAndShakesTheCamera) {
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) Block("Cube", "Stone", {static_cast<float>(x) - 1.5f, 0.5f + static_cast<float>(y), 10});
  Arm();
  Gun* rocket = GunOf("Rocket");
  // This flag sends the detonation through the manager. Without it the request and merge counts
  // below would stay at 0.
  ASSERT_TRUE(rocket && rocket->preoceduralExplosion);
  GameObject* root = MapManager::MapRoot();
  for (int i = 0; i < 20; ++i) {
    const glm::vec3 from(-0.6f + 0.3f * static_cast<float>(i % 5), 1.5f + 0.3f * static_cast<float>(i / 5), 0);
    GameObject* r = scene.Instantiate(rocket->placePrefab.Get(), from, glm::quat(1, 0, 0, 0), root);
    r->AddComponent<Charge>()->Initialize(rocket);
  }
  camera()->transform().SetPosition({0, 3, 2});
  camera()->transform().LookAt({0, 2, 10});
  const glm::quat before = camera()->transform().rotation();
  int largest = 0;
  float shake = 0;
  bool turned = false;
  // Runs at least 120 frames so the shake can be seen, then goes on until all twenty have
  // detonated, with 300 as the cap.
  for (int f = 0; f < 300 && (f < 120 || m()->requests < 20); ++f) {
    Frames(1);
    for (const Ref<Breaker>& b : m()->breakers)
      if (b) largest = std::max(largest, b->radius);
    shake = std::max(shake, m()->_shakeness);
    // A quaternion and its negative are the same rotation, hence the absolute value; anything
    // short of 1 means the camera turned.
    turned |= std::fabs(glm::dot(camera()->transform().rotation(), before)) < 0.99999f;
  }
  EXPECT_EQ(m()->requests, 20);
  EXPECT_GT(m()->merges, 0);
  EXPECT_LT(m()->breakersSpawned, 20);
  // Each request is spawned or merged; a merge into a live volume also spawns the merged one.
  EXPECT_GE(m()->breakersSpawned + m()->merges, 20);
  EXPECT_GT(largest, rocket->radius);
  EXPECT_GT(shake, 0.3f);
  EXPECT_TRUE(turned) << "the main camera shook";
  EXPECT_GT(world.debriManager->GetDestroyedAmount(), 0);
}

TEST_F(Manager, AChargePlacedDirectlyNeverMerges) {
  Gun* sticky = GunOf("Sticky charge");
  ASSERT_FALSE(sticky->preoceduralExplosion);
  // The counter is static and keeps its value from earlier tests, so the difference is what
  // counts.
  const int firedBefore = Breaker::fired;
  // The charges lie 0.1 apart and go off in the same frame, close enough to merge if they went
  // through the manager.
  for (int i = 0; i < 3; ++i) {
    GameObject* go = scene.Instantiate(sticky->placePrefab.Get(), {0.1f * static_cast<float>(i), 3, 0}, glm::quat(1, 0, 0, 0));
    auto* c = go->AddComponent<Charge>();
    c->Initialize(sticky);
    c->Detonate();
  }
  Frames(2);
  EXPECT_EQ(Breaker::fired - firedBefore, 3);
  EXPECT_EQ(m()->requests, 0);
  EXPECT_EQ(m()->merges, 0);
  EXPECT_TRUE(m()->shakeSources.empty());
}

}  // namespace
}  // namespace qorm::testing
