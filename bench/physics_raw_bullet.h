/*
 * Declares three timed runs, each building its own Bullet world from a Settings value and
 * returning milliseconds, so calls share no bodies or shapes.
 */
#pragma once
// The plain-Bullet programs the physics cases compare against (physics_raw_bullet.cpp).
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace qorm::bench::rawbullet {
// The joint fields and breakForce matter only to TowerSteps; margin applies only to hulls.
struct Settings {
  float dt = 0.0227f;
  float friction = 0.6f;
  float linearDamping = 0, angularDamping = 0;
  float linearSleep = 0.8f, angularSleep = 1.0f;
  float margin = 0.04f;
  bool forceUpdateAllAabbs = false;
  int jointIterations = 30;
  float jointErp = 0.8f;
  float breakForce = 2000;
};
std::vector<double> PileSteps(const std::vector<std::vector<glm::vec3>>& hulls, const std::vector<glm::vec3>& positions,
                              const Settings& s, int steps);
std::vector<double> TowerSteps(const std::vector<glm::vec3>& positions, const std::vector<std::pair<int, int>>& links,
                               const Settings& s, int settleSteps, int steps);
// A null firstStepMs skips the step altogether; otherwise it receives that step's time, separate
// from the returned one.
double AddBodiesMs(const std::vector<std::vector<glm::vec3>>& hulls, const std::vector<glm::vec3>& positions,
                   const Settings& s, double* firstStepMs = nullptr);
}  // namespace qorm::bench::rawbullet
