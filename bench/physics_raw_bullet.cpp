// The plain-Bullet programs the physics cases compare against: the same scenes, built and stepped
// straight on Bullet with the same settings, no engine layer in between.
#include "bench/physics_raw_bullet.h"

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <glm/glm.hpp>

namespace qorm::bench::rawbullet {

namespace {

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Members are destroyed in reverse order, so joints go before the bodies they link, bodies before
// their shapes, and the dynamics world before the solver, broadphase and dispatcher it points to.
// Keep this order when adding members.
struct World {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  explicit World(const Settings& s) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(s.forceUpdateAllAabbs);
    // Bullet takes half extents: this is a 100 x 1 x 100 m slab centred at y = -0.5, so its top
    // lies at y = 0.
    auto ground = std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50));
    Add(ground.get(), 0, btVector3(0, -0.5f, 0), s);
    shapes.push_back(std::move(ground));
  }
  // The Bullet world holds plain pointers, so everything is taken out while the objects still
  // exist, joints first because the bodies keep references to them.
  ~World() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  // The body only borrows the shape, so the caller must keep it in `shapes` or otherwise alive as
  // long as the body. Mass 0 leaves the inertia at zero, which makes the body static.
  btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& at, const Settings& s) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(at);
    info.m_friction = s.friction;
    info.m_linearDamping = s.linearDamping;
    info.m_angularDamping = s.angularDamping;
    info.m_linearSleepingThreshold = s.linearSleep;
    info.m_angularSleepingThreshold = s.angularSleep;
    auto body = std::make_unique<btRigidBody>(info);
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }
  std::vector<double> Steps(int n, float dt) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      // With maxSubSteps 0 Bullet takes exactly one step of dt, with no accumulator or
      // interpolation, so each sample is one whole step.
      world.stepSimulation(dt, 0, dt);
      out.push_back(Ms(t0, std::chrono::steady_clock::now()));
    }
    return out;
  }
};

// The caller owns the returned shape. Points are added without refreshing the bounds, which are
// then computed once for the whole hull.
btConvexHullShape* Hull(const std::vector<glm::vec3>& pts, const Settings& s) {
  auto* h = new btConvexHullShape();
  for (const auto& p : pts) h->addPoint(btVector3(p.x, p.y, p.z), false);
  h->recalcLocalAabb();
  h->setMargin(s.margin);
  return h;
}

}  // namespace

// Per-step milliseconds of a pile of hulls dropped at `positions`.
std::vector<double> PileSteps(const std::vector<std::vector<glm::vec3>>& hulls, const std::vector<glm::vec3>& positions,
                              const Settings& s, int steps) {
  // Bullet's own defaults for its process-wide settings (a tuned world may have changed them).
  gDeactivationTime = 2.0f;
  gContactBreakingThreshold = 0.02f;
  World w(s);
  for (size_t i = 0; i < positions.size(); ++i) {
    // Hulls repeat when there are more positions than hulls, so `hulls` must not be empty. Each
    // body gets its own shape here, even for a repeated hull.
    w.shapes.emplace_back(Hull(hulls[i % hulls.size()], s));
    w.Add(w.shapes.back().get(), 1, btVector3(positions[i].x, positions[i].y, positions[i].z), s);
  }
  return w.Steps(steps, s.dt);
}

// 1 m boxes at `positions` (mass 10) joined by fixed joints: `links` pairs of indices, -1 = the world.
std::vector<double> TowerSteps(const std::vector<glm::vec3>& positions, const std::vector<std::pair<int, int>>& links,
                               const Settings& s, int settleSteps, int steps) {
  World w(s);
  auto box = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
  // Link indices refer to this list and not to w.bodies, where the ground takes index 0 and shifts
  // every box by one.
  std::vector<btRigidBody*> bodies;
  for (const auto& p : positions) bodies.push_back(w.Add(box.get(), 10, btVector3(p.x, p.y, p.z), s));
  w.shapes.push_back(std::move(box));
  for (auto [a, b] : links) {
    btRigidBody* ra = bodies[static_cast<size_t>(a)];
    btRigidBody& rb = b < 0 ? btTypedConstraint::getFixedBody() : *bodies[static_cast<size_t>(b)];
    const btTransform pivot = ra->getWorldTransform();
    // The joint frame sits at the centre of box a, expressed in b's space. With a at (1, 0.5, 0)
    // and b at (0, 0.5, 0), unrotated, b's frame is offset by (1, 0, 0), so the joint starts
    // without error. For the world body it is simply a's world pose.
    auto c = std::make_unique<btFixedConstraint>(*ra, rb, btTransform::getIdentity(),
                                                 rb.getWorldTransform().inverse() * pivot);
    // Axes 0-2 are linear and 3-5 angular; all six need the same values for an evenly stiff joint.
    for (int axis = 0; axis < 6; ++axis) {
      c->setParam(BT_CONSTRAINT_STOP_ERP, s.jointErp, axis);
      c->setParam(BT_CONSTRAINT_STOP_CFM, 0, axis);
    }
    c->setOverrideNumSolverIterations(s.jointIterations);
    // Bullet compares the impulse of one step, so the force is scaled by the step: 2000 N * 0.0227
    // s = 45.4 N s.
    c->setBreakingImpulseThreshold(s.breakForce * s.dt);
    // The true flag turns off collision between the two linked bodies, so touching neighbours are
    // held by the joint alone.
    w.world.addConstraint(c.get(), true);
    w.joints.push_back(std::move(c));
  }
  // These samples are dropped; only the steps after settling are returned.
  w.Steps(settleSteps, s.dt);
  return w.Steps(steps, s.dt);
}

// Milliseconds to create and add `count` bodies sharing the given hulls (a block's pieces), and
// optionally of the first step after.
double AddBodiesMs(const std::vector<std::vector<glm::vec3>>& hulls, const std::vector<glm::vec3>& positions,
                   const Settings& s, double* firstStepMs) {
  World w(s);
  std::vector<btCollisionShape*> shapes;
  for (const auto& h : hulls) {
    w.shapes.emplace_back(Hull(h, s));
    shapes.push_back(w.shapes.back().get());
  }
  // One extra place for the ground; reserving here keeps vector growth out of the timed loop. The
  // hulls are also built before the clock starts.
  w.bodies.reserve(positions.size() + 1);
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < positions.size(); ++i)
    w.Add(shapes[i % shapes.size()], 1, btVector3(positions[i].x, positions[i].y, positions[i].z), s);
  const double addMs = Ms(t0, std::chrono::steady_clock::now());
  // Runs after addMs is taken, so the step is never counted in the returned time.
  if (firstStepMs) *firstStepMs = w.Steps(1, s.dt)[0];
  return addMs;
}

}  // namespace qorm::bench::rawbullet
