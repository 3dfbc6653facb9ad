/*
 * Drives a placed weapon through its rigidbody. Start picks the behaviour from type: a OneShot
 * gets a single push and the component switches itself off, while the other types set moveShell,
 * by which Update chooses the thrust method each frame. With scatter above zero, Start also
 * launches RandRot, which keeps twisting the body at random.
 */
#include "game/weapons/Missile.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/weapons/Charge.h"

namespace qorm {

void Missile::Start() {
  // Changes the field itself, so launch and later thrust share the same variation: 10 becomes 9 to
  // 11.
  speed *= Random::Range(0.9f, 1.1f);
  rb = GetComponent<Rigidbody>();
  if (auto* c = GetComponent<Charge>()) {
    c->detonationForce = 2;
    c->detonationTime = 7;
  }
  Rigidbody* body = rb.Get();
  const glm::vec3 fwd = transform().forward();
  if (type == ChargeType::OneShot) {
    if (body) {
      body->AddForce(fwd * speed, ForceMode::VelocityChange);
      const float level = GameManager::Instance ? GameManager::Instance->GetSpeedThisLevel() : 1.0f;
      const float sx = transform().localScale().x;
      // Grows with size and falls with speed: scale 1, speed 10 and level 1 give about 0.32, which
      // selects ContinuousDynamic. The max keeps the division away from zero.
      const float q = std::pow(sx, 1.8f) / std::sqrt(std::max(speed, 0.0001f)) * std::sqrt(level);
      body->SetCollisionDetectionMode(q < 0.71f ? CollisionDetectionMode::ContinuousDynamic
                                                : CollisionDetectionMode::Continuous);
    }
    // One push is enough, so no Update is needed; the early return also skips the scatter routine.
    SetEnabled(false);
    return;
  }
  stspeed = speed;
  // With neither speed nor gravity the body would have nothing to move it.
  if (body && speed == 0 && !body->useGravity()) body->SetUseGravity(true);
  switch (type) {
    case ChargeType::Fireworks:
      if (body) {
        // At speed 10 with a level nose this gives 2 forward and 0.5 up.
        body->SetVelocity((fwd + glm::vec3(0, 1, 0) * 0.25f) * speed / 5.0f);
        body->SetUseGravity(true);
      }
      moveShell = FlightStep::Fireworks;
      break;
    // Gets no launch velocity or spin here, unlike the default case; thrust builds up its speed.
    case ChargeType::FallFly: moveShell = FlightStep::StrightFly; break;
    default:
      moveShell = FlightStep::StrightFly;
      if (body) {
        body->SetVelocity(fwd * speed);
        body->AddRelativeTorque(glm::vec3(0, 0, 2 * speed), ForceMode::VelocityChange);
      }
      break;
  }
  startTime = Time::time();
  const float scatter = GameManager::Instance ? GameManager::Instance->scatter : 0.0f;
  if (scatter > 0) StartRoutine(RandRot());
}

void Missile::Update() {
  switch (moveShell) {
    case FlightStep::StrightFly: StrightFly(); break;
    case FlightStep::Fireworks: Fireworks(); break;
    default: break;
  }
}

void Missile::StrightFly() {
  Rigidbody* body = rb.Get();
  if (!body) return;
  // Thrust pauses at ten times speed, so a speed of 10 is pushed only below 100.
  if (glm::length(body->velocity()) < 10 * speed)
    body->AddForce(transform().forward() * Time::deltaTime() * 200.0f * speed, ForceMode::Force);
}

void Missile::Fireworks() {
  Rigidbody* body = rb.Get();
  if (!body) return;
  // VelocityChange ignores mass: at speed 10 this adds about 3.3 units per second, every second.
  if (glm::length(body->velocity()) < 10 * speed)
    body->AddForce(transform().forward() * Time::deltaTime() / 3.0f * speed, ForceMode::VelocityChange);
}

Routine Missile::RandRot() {
  const float scatter = GameManager::Instance ? GameManager::Instance->scatter : 0.0f;
  // Squaring makes the wobble grow quickly: scatter 1 gives a range of 2, scatter 2 gives 8.
  const float s = 2 * scatter * scatter;
  float x = Random::Range(-s, s), y = Random::Range(-s, s);
  float next = startTime + 0.2f;
  for (;;) {
    if (Time::time() > next) {
      x = Random::Range(-s, s);
      y = Random::Range(-s, s);
      // The same twist is held for 0.05 to 0.35 seconds before new values are drawn.
      next = Time::time() + Random::Range(0.05f, 0.35f);
    }
    if (Rigidbody* body = rb.Get()) {
      const float dt = Time::deltaTime();
      body->AddRelativeTorque(glm::vec3(1, 0, 0) * dt * x + glm::vec3(0, 1, 0) * dt * y, ForceMode::Force);
    }
    co_await NextFrame();
  }
}

}  // namespace qorm
