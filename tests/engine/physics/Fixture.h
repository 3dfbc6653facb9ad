#pragma once
// Small scenes for physics tests: a ground slab, boxes, and a recorder of callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace qorm::test {

// Counts what the engine tells one object.
class Recorder : public Component {
  QORM_COMPONENT(Recorder)
 public:
  struct Hit {
    std::string other;
    float impulse;
    glm::vec3 relativeVelocity;
    int contacts;
  };
  std::vector<Hit> collisions;
  std::vector<std::string> enters, exits;
  std::vector<float> breaks;
  void OnCollisionEnter(const Collision& c) override {
    collisions.push_back({c.gameObject->name, glm::length(c.impulse), c.relativeVelocity, c.contactCount()});
  }
  void OnTriggerEnter(Collider& other) override { enters.push_back(other.gameObject()->name); }
  void OnTriggerExit(Collider& other) override { exits.push_back(other.gameObject()->name); }
  void OnJointBreak(float f) override { breaks.push_back(f); }
};

// The eight corners of a box centred on the origin: a hull for MeshCollider::SetHull.
inline std::vector<glm::vec3> BoxCorners(const glm::vec3& half) {
  std::vector<glm::vec3> out;
  for (int i = 0; i < 8; ++i) out.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
  return out;
}

struct PhysicsFixture : ::testing::Test {
  Scene scene;
  PhysicsWorld* world = PhysicsWorld::Install(scene);

  GameObject* Ground(int layer = 4) {
    GameObject* g = scene.CreateObject("ground");
    g->layer = layer;
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    return g;
  }
  GameObject* Box(const std::string& name, const glm::vec3& at, float mass = 1, glm::vec3 size = glm::vec3(1)) {
    GameObject* b = scene.CreateObject(name);
    b->transform().SetPosition(at);
    b->AddComponent<BoxCollider>()->SetSize(size);
    b->AddComponent<Rigidbody>()->SetMass(mass);
    return b;
  }
  // Runs `seconds` of game time in 60 Hz frames.
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) scene.Frame(1.0 / 60.0);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(Time::fixedDeltaTime() / std::max(Time::timeScale(), 1e-6f));
  }
};

}  // namespace qorm::test
