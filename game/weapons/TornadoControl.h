#pragma once
// The terrain weapon's tornado: travels away from the player weaving sideways, breaks blocks it
// touches by chance, pulls in and lifts bodies near its axis and flings the others outwards.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Gun;
class Rigidbody;
class CapsuleCollider;
class ParticleSystem;

class TornadoControl : public Component {
  QORM_COMPONENT(TornadoControl)
 public:
  Ref<GameObject> tornadoTr;
  float windPower = 10;
  float throwAway = 3;
  float radiusOffestRemap = 0.8f;
  std::vector<Ref<Rigidbody>> _rbs;
  float moveSpeed = 2;
  glm::vec3 heading{0};
  glm::vec3 direction{0};
  float distance = 0;
  float remapDistance = 0;
  Ref<CapsuleCollider> collider;
  Ref<ParticleSystem> ps;
  float myX = 0, myZ = 0;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void InitializeTornado(Gun* gun);
  Routine FinishUp(Gun* gun);
  void PushObjects();
  glm::vec3 calculateBodyDirection(const glm::vec3& pos, float yOffset);

  static int blocksBroken;
};

// The older, self-contained tornado: grows and shrinks its own trigger and spirals bodies up.
class Tornado : public Component {
  QORM_COMPONENT(Tornado)
 public:
  float moveSpeed = 0;
  float duration = 10;
  float radius = 8;
  Ref<ParticleSystem> ps, ps2;
  Ref<ParticleSystem> subPS[2];
  float Power = 100;
  float stPower = 0;
  Ref<CapsuleCollider> Col;
  std::vector<Ref<GameObject>> _objects;
  float myX = 0, myZ = 0;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  Routine RadiusTo(float delay, float To);
  Routine CoolDown();
  void PushObjects();
  glm::vec3 calculatedForce(const glm::vec3& objPos, int i) const;
};

// The chance a tornado breaks a block it touches: 26 in 100 below height 11, else 13 in 100.
bool TornadoBreaksBlock(float blockHeight);

}  // namespace qorm
