#pragma once
// The physical push of a detonation: a growing trigger sphere that pushes the bodies inside it
// every physics step, spending a limited reserve, plus a larger sphere above it that wakes
// frozen debris so the push finds moving bodies.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;
class SphereCollider;
class Rigidbody;

class Awaker : public Component {
  QORM_COMPONENT(Awaker)
 public:
  Ref<SphereCollider> collider;
  void Awake() override;
  void SetRadius(float r);
  void OnTriggerEnter(Collider& other) override;
};

class Explosion : public Component {
  QORM_COMPONENT(Explosion)
 public:
  float maxForce = 250;
  float maxRadius = 2;
  float duration = 0.25f;
  float maxRadTime = 0.1f;
  float potentialForce = 2500;
  float radius = 0;
  float startTime = 0;
  // Accepted bodies in order of entry; the body is cached so a push costs no lookup.
  struct Entry {
    Ref<GameObject> object;
    Ref<Rigidbody> body;
  };
  std::vector<Entry> _objects;
  Ref<SphereCollider> collider;
  Ref<Awaker> awaker;
  float force = 0;
  bool reactivated = false;

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void InitializeExplosion(float rad, float force, float _duration);
  void InitializeExplosion(const Gun& gun);
  void InitializeExplosion(float rad);
  void PushObjects();
  Routine ReactivateCollider();

  static int pushesThisStep;  // bench and test counter

 private:
  void FinalInit();
};

}  // namespace qorm
