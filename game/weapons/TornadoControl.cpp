/*
 * Drives two kinds of moving tornado, each keeping a list of the bodies inside its trigger and
 * pushing them every frame. On entry a block may break by chance; what does not break and has a
 * rigidbody joins the list, and it leaves again on exit. The first kind gets its radius, strength
 * and lifetime from a Gun through InitializeTornado, which must be called for it to end by itself.
 * The second needs no caller: from Awake on, one routine grows and shrinks its collider while
 * another fades its particles and then destroys it.
 */
#include "game/weapons/TornadoControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"
#include "game/structure/Destructable.h"
#include "game/structure/ExplosionRigid.h"
#include "game/weapons/ExtensionMethods.h"
#include "game/weapons/Gun.h"
#include "game/structure/BodyOwner.h"

namespace qorm {

int TornadoControl::blocksBroken = 0;

bool TornadoBreaksBlock(float h) {
  const float roll = Random::Range(0.0f, 100.0f);
  return roll <= (h < 11 ? 26.0f : 13.0f);
}


void TornadoControl::Awake() {
  if (!tornadoTr) tornadoTr = gameObject();
  _rbs.reserve(256);
}

void TornadoControl::InitializeTornado(Gun* gun) {
  if (!gun) return;
  collider = GetComponent<CapsuleCollider>();
  if (CapsuleCollider* c = collider.Get()) c->SetRadius(gun->radiusUnits());
  // The cast comes before the division so that the fraction survives: a force of 25 gives 2.5.
  windPower = static_cast<float>(gun->force) / 10;
  // Multiplying by the simulation speed offsets faster ageing: 10 s at speed 2 gives 20.
  if (ParticleSystem* p = ps.Get()) p->startLifetimeMultiplier = p->simulationSpeed * gun->durationSeconds();
  StartRoutine(FinishUp(gun));
}

// The gun is not read again once the first wait has begun.
Routine TornadoControl::FinishUp(Gun* gun) {
  co_await WaitSeconds(gun->durationSeconds() + 1);
  // The shutdown is staged: the trigger goes first so that no new bodies enter, then the list is
  // emptied so that pushing stops, and the particles get 2 s to fade before the object goes. A
  // duration of 10 s therefore ends at about 13 s.
  if (CapsuleCollider* c = collider.Get()) gameObject()->scene()->Destroy(c);
  _rbs.clear();
  if (ParticleSystem* p = ps.Get()) p->Stop();
  co_await WaitSeconds(2);
  gameObject()->scene()->Destroy(gameObject());
}

void TornadoControl::OnTriggerEnter(Collider& other) {
  GameObject* body = BodyOwner(other);
  if (auto* d = body->GetComponent<Destructable>()) {
    if (TornadoBreaksBlock(body->transform().position().y)) {
      ++blocksBroken;
      d->BreakApart();
      // A broken block is not listed; one that survives the roll is woken, if it can be, and falls
      // through to the list.
      return;
    }
    if (auto* er = body->GetComponent<ExplosionRigid>()) er->TryAwake();
  }
  if (Rigidbody* rb = other.attachedRigidbody()) _rbs.push_back(rb);
}

void TornadoControl::OnTriggerExit(Collider& other) {
  Rigidbody* rb = other.attachedRigidbody();
  if (!rb) return;
  for (size_t i = 0; i < _rbs.size(); ++i)
    if (_rbs[i].Get() == rb) {
      // Entry adds without looking for duplicates, so exactly one entry is removed per exit. A
      // body with several colliders stays listed until the last of them has left.
      _rbs.erase(_rbs.begin() + static_cast<long>(i));
      return;
    }
}

void TornadoControl::Update() {
  PushObjects();
  GameObject* tr = tornadoTr.Get();
  if (!tr) return;
  const float t = Time::time();
  const float r1 = Random::Range(0.75f, 1.25f), r2 = Random::Range(0.75f, 1.25f);
  Transform& x = tr->transform();
  // The sine swings the sideways speed between left and right while the forward part keeps going.
  // At moveSpeed 2 the random factor gives a forward speed of 1.5 to 2.5, and deltaTime makes it
  // independent of frame rate.
  x.SetPosition(x.position() + (x.right() * std::sin(t) * 2.5f * r1 + x.forward() * moveSpeed * r2) * Time::deltaTime());
}

void TornadoControl::PushObjects() {
  // This has to come before the loop below, which uses each body without a null check.
  _rbs.erase(std::remove_if(_rbs.begin(), _rbs.end(), [](const Ref<Rigidbody>& r) { return !r; }), _rbs.end());
  const glm::vec3 me = transform().position();
  myX = me.x;
  myZ = me.z;
  // Swings between 0 and 10, so the point that bodies are drawn to moves up and down the axis.
  const float y = 5 * std::sin(3 * Time::time()) + 5;
  for (const Ref<Rigidbody>& ref : _rbs) {
    Rigidbody* rb = ref.Get();
    calculateBodyDirection(rb->position(), y);
    // Uses the members that the call above has just set for this body. With windPower 10 and
    // remapDistance 0.5, the direction is multiplied by 50.
    rb->AddForce(direction * windPower * 10.0f * remapDistance, ForceMode::Force);
  }
}

// Leaves its results in heading, distance, remapDistance and direction; PushObjects reads the last
// two at once, as the next body overwrites them.
glm::vec3 TornadoControl::calculateBodyDirection(const glm::vec3& pos, float yOffset) {
  const glm::vec3 me = transform().position();
  heading = glm::vec3(me.x - pos.x, me.y + yOffset - pos.y, me.z - pos.z);
  distance = glm::length(heading);
  remapDistance = ExtensionMethods::Remap(distance, 0, 20, 1, 0);
  // Within a distance of 1 the vector is left unnormalised, which also avoids dividing by zero at
  // the centre.
  direction = distance > 1 ? heading / distance : heading;
  // Heading points at the tornado, so flipping x and z pushes the body outwards, while y still
  // aims at the moving height.
  direction.x = -direction.x;
  direction.z = -direction.z;
  // Close to the centre the flip is undone, so the body is pulled in and lifted, with throwAway as
  // its strength. With the default 0.8 this applies nearer than 4 units: distance 2 maps to 0.9.
  if (remapDistance > radiusOffestRemap) {
    direction.x = -direction.x;
    direction.z = -direction.z;
    direction.y = 1;
    remapDistance = throwAway;
  }
  // Past 20 units the mapped value turns negative; without this the push would reverse. Distance
  // 30 gives -0.5, used as 0.5.
  if (remapDistance < 0) remapDistance = std::fabs(remapDistance);
  return direction;
}

// ---- Tornado ----------------------------------------------------------------------------------

void Tornado::Awake() {
  // The configured power is kept as the full value, because RadiusTo overwrites Power as the
  // collider changes size.
  stPower = Power;
  Power = 10;
  Col = GetComponent<CapsuleCollider>();
  if (CapsuleCollider* c = Col.Get()) c->SetRadius(1);
  Transform& t = transform();
  if (t.childCount() > 0) {
    GameObject* c0 = t.GetChild(0)->gameObject();
    ps = c0->GetComponent<ParticleSystem>();
    if (c0->transform().childCount() > 0) ps2 = c0->transform().GetChild(0)->gameObject()->GetComponent<ParticleSystem>();
  }
  // Child 0 holds the main system and its own first child the second one, so these two slots take
  // children 1 and 2.
  for (size_t i = 0; i < 2; ++i)
    if (t.childCount() > i + 1) subPS[i] = t.GetChild(i + 1)->gameObject()->GetComponent<ParticleSystem>();
  _objects.reserve(256);
  StartRoutine(RadiusTo(0, radius));
  StartRoutine(CoolDown());
}

Routine Tornado::RadiusTo(float, float To) {
  auto step = [this](float target) {
    CapsuleCollider* c = Col.Get();
    if (!c) return false;
    float r = c->radius();
    if (r == target) return false;
    // The last step snaps to the target, so the equality test above is sure to end the loop.
    // Growing from 1 to 8 takes 28 steps, about 2.8 s.
    r = std::fabs(target - r) <= 0.25f ? target : r + (target > r ? 0.25f : -0.25f);
    c->SetRadius(r);
    return true;
  };
  while (step(To)) {
    // Power follows the radius: a full power of 100 at radius 2 of 8 gives 25.
    if (CapsuleCollider* c = Col.Get()) Power = stPower * c->radius() / To;
    co_await WaitSeconds(0.1f);
  }
  co_await WaitSeconds(duration - 2.25f);
  while (step(1)) {
    if (CapsuleCollider* c = Col.Get()) Power = stPower * c->radius() / To;
    co_await WaitSeconds(0.1f);
  }
}

Routine Tornado::CoolDown() {
  co_await WaitSeconds(duration);
  for (;;) {
    if (ParticleSystem* p = subPS[0].Get()) p->rateOverTimeMultiplier -= 4;
    if (ParticleSystem* p = subPS[1].Get()) p->rateOverTimeMultiplier -= 7;
    ParticleSystem* main = ps.Get();
    if (main) main->rateOverTimeMultiplier -= 0.5f;
    if (ParticleSystem* p = ps2.Get()) p->rateOverTimeMultiplier -= 0.7f;
    // The main system alone decides the end; if it is gone or its rate is no longer above zero,
    // the tornado is destroyed. A rate of 10 takes 20 passes, about 2.85 s.
    if (!main || !(main->rateOverTimeMultiplier > 0)) break;
    co_await WaitSeconds(0.15f);
  }
  gameObject()->scene()->Destroy(gameObject());
}

void Tornado::OnTriggerEnter(Collider& other) {
  GameObject* body = BodyOwner(other);
  if (auto* d = body->GetComponent<Destructable>()) {
    if (TornadoBreaksBlock(body->transform().position().y)) {
      d->BreakApart();
      return;
    }
  }
  if (other.attachedRigidbody()) _objects.push_back(body);
}

void Tornado::OnTriggerExit(Collider& other) {
  Rigidbody* rb = other.attachedRigidbody();
  if (!rb) return;
  for (size_t i = 0; i < _objects.size(); ++i)
    if (_objects[i].Get() == rb->gameObject()) {
      _objects.erase(_objects.begin() + static_cast<long>(i));
      return;
    }
}

void Tornado::Update() {
  PushObjects();
  const float t = Time::time();
  const float r1 = Random::Range(0.75f, 1.25f), r2 = Random::Range(0.75f, 1.25f);
  Transform& x = transform();
  x.SetPosition(x.position() + (x.right() * std::sin(t) * 2.0f * r1 + x.forward() * moveSpeed * r2) * Time::deltaTime());
}

void Tornado::PushObjects() {
  _objects.erase(std::remove_if(_objects.begin(), _objects.end(), [](const Ref<GameObject>& r) { return !r; }),
                 _objects.end());
  const glm::vec3 me = transform().position();
  myX = me.x;
  myZ = me.z;
  for (size_t i = 0; i < _objects.size(); ++i) {
    GameObject* go = _objects[i].Get();
    auto* rb = go->GetComponent<Rigidbody>();
    if (!rb) continue;
    // The list index goes into the angle, so bodies at the same height are drawn to different
    // points around the axis.
    glm::vec3 v = calculatedForce(go->transform().position(), static_cast<int>(i));
    // (Character joints would be pulled at 0.13 of this; the engine has none.)
    rb->AddForce(v * Power / 40.0f, ForceMode::VelocityChange);
  }
}

// Steers a body towards a spiral around the axis that widens with height above 10. At height 16
// with index 0, a is 6, the angle 2.4 radians and the spiral radius 0.5.
glm::vec3 Tornado::calculatedForce(const glm::vec3& objPos, int i) const {
  const float a = objPos.y - 10;
  const float theta = 0.4f * a + static_cast<float>(i) / 10;
  const float tx = myX + a / 12 * std::cos(theta), tz = myZ + a / 12 * std::sin(theta);
  float d;
  // Lift is strongest just above height 10 and weakens further up: a of 0 gives 11 / 5 = 2.2,
  // while a above 24 gives 0.8.
  if (a > -1 && a < 6)
    d = 11 - a;
  else if (a <= -1 || (a >= 6 && a <= 20))
    d = 5;
  else if (a <= 24)
    d = 4.5f;
  else
    d = 4;
  const float h = std::sqrt(glm::length(glm::vec2(objPos.x - myX, objPos.z - myZ)));
  // h is the square root of the horizontal distance, so a body 4 units away gets 1 / 2. The fixed
  // 1.25 near the axis avoids dividing by zero, and the cap of 10 keeps the pull from dropping
  // below 0.1.
  const float k = h < 0.8f ? 1.25f : 1 / std::min(h, 10.0f);
  const float m = k * Time::deltaTime() * 3.5f;
  return glm::vec3(tx - objPos.x, d / 5, tz - objPos.z) * m;
}

}  // namespace qorm
