/*
 * Turns input into the player's view and movement, either as a free camera or as a physics body on
 * foot. Input changes m_TargetCameraState, Ease pulls m_InterpolatingCameraState after it, and
 * that eased pose is written to the active object. On foot only its angles are used, while forces
 * on the rigidbody do the moving. Keyboard and mouse arrive through MoveBody from Update, touch
 * through MoveCam and RotateCam. Switching cameras reloads both poses from the free camera, so its
 * transform must be right before ResetCameraStateTrasonforms runs.
 */
#include "game/maps/CampaignManager.h"
#include "game/player/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/player/JoyController.h"
#include "game/player/MapPreviewFlight.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/PlayerShooting.h"

namespace qorm {

namespace {
bool CampaignModeOn() { return CampaignManager::instance && CampaignManager::instance->isCampaignMode(); }
}  // namespace

PlayerController* PlayerController::instance = nullptr;

namespace {
// Natural logarithm of 0.01: PositionFraction uses it to leave 1 percent of the distance after the
// lerp time.
constexpr float kLn001 = -4.605171f;
// Every layer but the body's own, so downward rays do not hit the player.
constexpr uint32_t kRayMask = ~(1u << PlayerController::kBodyLayer);
}  // namespace

// Holds the end values outside the key range and returns 0 without keys; the keys must be sorted
// by time. The default mouse curve at t = 0.5 gives 0.5 * 0.75 + 0.125 * 5 + 0.5 * 1 = 1.5, so the
// tangents can carry the result above both end values.
float SensitivityCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    if (t > b.time) continue;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float u = (t - a.time) / span, u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * span * a.outTangent + (-2 * u3 + 3 * u2) * b.value +
           (u3 - u2) * span * b.inTangent;
  }
  return keys.back().value;
}

// ---- camera state ----

void PlayerController::CameraState::SetFromTransform(const Transform& t) {
  const glm::vec3 e = t.eulerAngles();
  pitch = e.x > 180 ? e.x - 360 : e.x;  // -10, not 350: the limit below works on signed angles
  LimitPitch();
  yaw = e.y;
  roll = e.z;
  const glm::vec3 p = t.position();
  x = p.x;
  y = p.y;
  z = p.z;
}

void PlayerController::CameraState::LimitPitch() { pitch = std::clamp(pitch, -kMaxPitch, kMaxPitch); }

void PlayerController::CameraState::Translate(const glm::vec3& translation) {
  // The step is given in the view's own axes, so forward follows pitch as well as yaw.
  const glm::vec3 r = QuatFromEuler({pitch, yaw, roll}) * translation;
  x += r.x;
  y += r.y;
  z += r.z;
}

// Also clamps the target itself, which is why it is not const: otherwise input held at the border
// would pile up and have to be undone before the camera came back. Yaw is eased as a plain number
// without wrapping at 360, so a jump in direction has to be set in both states.
void PlayerController::CameraState::LerpTowards(CameraState& target, float positionLerpPct, float rotationLerpPct) {
  yaw += (target.yaw - yaw) * rotationLerpPct;
  target.x = std::clamp(target.x, -80.0f, 80.0f);
  target.y = std::clamp(target.y, 2.0f, 100.0f);
  target.z = std::clamp(target.z, -80.0f, 80.0f);
  pitch += (target.pitch - pitch) * rotationLerpPct;
  roll += (target.roll - roll) * rotationLerpPct;
  x += (target.x - x) * positionLerpPct;
  y += (target.y - y) * positionLerpPct;
  z += (target.z - z) * positionLerpPct;
}

void PlayerController::CameraState::UpdateTransform(Transform& t) const {
  // Shake goes into the written rotation only, never into the state, so it cannot build up from
  // frame to frame.
  const glm::vec3 shake = ExplosionManager::instance ? ExplosionManager::instance->GetShakeOffsets() : glm::vec3(0);
  t.SetPositionAndRotation({x, y, z}, QuatFromEuler({pitch + shake.x, yaw + shake.y, roll + shake.z}));
}

// ---- lifecycle ----

PlayerController::~PlayerController() {
  if (instance == this) instance = nullptr;
}

void PlayerController::Awake() {
  instance = this;
  const PlayerInputActions::PlayerActions& p = inputs.Player();
  // The handlers capture this, so their ids are kept for OnDestroy to remove them.
  jumpHandler_ = p.Jump.performed += [this](const InputActionContext& c) {
    if (usePhysicsBody) verticalMovement = c.ReadValueAsButton() ? 1 : 0;
  };
  scrollHandler_ = p.ScrollWheel.performed += [this](const InputActionContext& c) {
    // Scaling by the length keeps the direction and drops the device's step size: (0, 120) becomes
    // 1. Near zero it returns 0 instead of dividing.
    const float len = glm::length(c.value);
    ScrollChange(len <= 0.00001f ? 0.0f : c.value.y / len);
  };
  EnableMapPreviewCam();
  const bool touch = isTouchDevice ? isTouchDevice() : Input::touchSupported();
  // On touch devices this also makes MoveBody stop before its mouse-look part.
  MobileControls = preventMouseRotation = touch;
  if (GameObject* holder = _MobileControlsHolder.Get()) holder->SetActive(touch);
  if (!touch) {
    if (auto* joy = GetComponent<JoyController>()) joy->SetEnabled(false);
    UnlockCursor();
  }
}

void PlayerController::OnEnable() {
  ResetCameraStateTrasonforms();
  inputs.Enable();
}

void PlayerController::OnDisable() {
  inputs.Disable();
  UnlockCursor();
}

void PlayerController::OnDestroy() {
  inputs.Player().Jump.performed.Remove(jumpHandler_);
  inputs.Player().ScrollWheel.performed.Remove(scrollHandler_);
  if (instance == this) instance = nullptr;
}

void PlayerController::Update() {
  if (enableControls) MoveBody();
}

void PlayerController::LateUpdate() {
  // Ground damping runs only in frames where no movement input was recorded; the flag is then
  // cleared so each frame has to set it anew.
  if (!inputFrame) Dumping();
  inputFrame = false;
}

// ---- pointer ----

void PlayerController::LockCursor() {
  enableControls = true;
  if (PlayerShooting* s = PlayerShooting::instance) s->SetEnabled(true);
  // Set on phones too, so IsCursorLocked reports true there although the pointer stays free.
  cursorIsVisible = false;
  // Phones (and the mouse standing in for a finger) keep a free pointer.
  if (!MobileControls) {
    Input::SetPointerLocked(true);
    Input::SetCursorVisible(false);
  }
}

void PlayerController::UnlockCursor() {
  enableControls = false;
  if (PlayerShooting* s = PlayerShooting::instance) s->SetEnabled(false);
  Input::SetPointerLocked(false);
  cursorIsVisible = true;
  Input::SetCursorVisible(true);
}

// ---- camera switching ----

bool PlayerController::CampaignOrBuilding() const {
  return CampaignModeOn() || (isBuilding && isBuilding());
}

bool PlayerController::InMapPreview() const {
  GameObject* p = mapPreviewCam.Get();
  return p && p->activeSelf();
}

void PlayerController::UseFreeCam(bool freeCamera) {
  // The switch functions below set usePhysicsBody outright, so this flip lasts only when the
  // preview is showing and the method returns early.
  usePhysicsBody = !usePhysicsBody;
  if (InMapPreview()) return;
  if (freeCamera || CampaignOrBuilding())
    SwitchToFreeCam();
  else
    SwitchToPhysBody();
}

void PlayerController::SwitchToFreeCam() {
  GameObject* body = physBody.Get();
  GameObject* cam = freeCam.Get();
  // The camera takes over the body's position but keeps its own rotation; this must precede the
  // reset, which reads the pose from the camera.
  if (body && cam) cam->transform().SetPosition(body->transform().position());
  if (body) body->SetActive(false);
  if (cam) cam->SetActive(true);
  usePhysicsBody = false;
  ResetCameraStateTrasonforms();
}

// Drops the body onto the first surface below a point, one unit above the hit: ground at y = 0
// gives y = 1. Returns false and leaves the body where it was if there is no body or nothing lies
// within maxDistance. moveRigidbody only stops the old velocity, so the body does not carry it to
// the new place.
bool PlayerController::PlaceBodyBelow(glm::vec3 from, float maxDistance, bool moveRigidbody) {
  GameObject* body = physBody.Get();
  if (!body) return false;
  auto hit = Physics::Raycast(from, {0, -1, 0}, maxDistance, kRayMask);
  if (!hit) return false;
  const glm::vec3 p = hit->point + glm::vec3(0, 1, 0);
  body->transform().SetPosition(p);  // the transform leads: the body is teleported before the next step
  if (moveRigidbody)
    if (Rigidbody* rb = physRB.Get()) rb->SetVelocity(glm::vec3(0));
  return true;
}

void PlayerController::SwitchToPhysBody() {
  // If the ray finds no ground, the body is activated where it last stood.
  if (GameObject* cam = freeCam.Get()) PlaceBodyBelow(cam->transform().position(), 80, false);
  if (GameObject* body = physBody.Get()) body->SetActive(true);
  if (GameObject* cam = freeCam.Get()) cam->SetActive(false);
  usePhysicsBody = true;
  ResetCameraStateTrasonforms();
}

void PlayerController::ReenableBodies() {
  if (CampaignOrBuilding()) {
    usePhysicsBody = false;
  } else {
    // Only the presence of the key counts, not its value.
    usePhysicsBody = !Prefs::HasKey("FreeCameraControlled");
    if (usePhysicsBody)
      if (GameObject* cam = freeCam.Get()) PlaceBodyBelow(cam->transform().position(), 50, true);
  }
  if (GameObject* body = physBody.Get()) body->SetActive(usePhysicsBody);
  if (GameObject* cam = freeCam.Get()) cam->SetActive(!usePhysicsBody);
}

void PlayerController::EnableMapPreviewCam(float animSpeed) {
  // usePhysicsBody is left alone; ReenableBodies decides it again when the preview ends.
  enableControls = false;
  if (GameObject* body = physBody.Get()) body->SetActive(false);
  if (GameObject* cam = freeCam.Get()) cam->SetActive(false);
  if (GameObject* preview = mapPreviewCam.Get()) {
    preview->SetActive(true);
    if (auto* flight = preview->GetComponent<MapPreviewFlight>()) flight->speed = animSpeed;
  }
}

void PlayerController::DisableMapPreviewCam() {
  enableControls = true;
  GameObject* preview = mapPreviewCam.Get();
  if (preview) preview->SetActive(false);
  // Runs before the free camera is moved, so the body is placed under that camera's earlier
  // position and not under the preview camera. The free camera then takes the preview pose, and
  // the view carries on from there.
  ReenableBodies();
  if (GameObject* cam = freeCam.Get(); cam && preview)
    cam->transform().SetPositionAndRotation(preview->transform().position(), preview->transform().rotation());
  ResetCameraStateTrasonforms();
  // The preview looks down from high up; on foot the same pitch stares at the floor.
  if (usePhysicsBody) FaceStructure();
}

void PlayerController::FaceStructure() {
  DebriManager* dm = DebriManager::instance;
  GameObject* body = physBody.Get();
  if (!dm || !body) return;
  glm::vec3 sum(0);
  int n = 0;
  // Averages the block positions, so the view aims where most blocks are rather than at the middle
  // of the outline.
  for (const Ref<Destructable>& d : dm->destructableList)
    if (const Destructable* b = d.Get()) {
      sum += b->transform().position();
      ++n;
    }
  if (n == 0) return;
  const glm::vec3 eye = physCam ? physCam->transform().position() : body->transform().position();
  const glm::vec3 to = sum / static_cast<float>(n) - eye;
  const float flat = glm::length(glm::vec2(to.x, to.z));
  // With the eye at the target there is no direction to compute, so the view stays as it is.
  if (flat < 0.01f && std::abs(to.y) < 0.01f) return;
  // Both states get the angles, so the view turns at once instead of swinging round.
  for (CameraState* s : {&m_TargetCameraState, &m_InterpolatingCameraState}) {
    // Yaw 0 looks along +Z and 90 along +X; positive pitch looks down, hence the minus on y. A
    // target 10 away and 10 higher gives a pitch of -45.
    s->yaw = glm::degrees(std::atan2(to.x, to.z));
    s->pitch = glm::degrees(std::atan2(-to.y, flat));
    s->roll = 0;
    s->LimitPitch();
  }
  ApplyState();
}

void PlayerController::ResetCameraStateTrasonforms() {
  if (usePhysicsBody)
    SetCameraStateToPhysBody();
  else
    SetCameraStateToFreeCam();
}

void PlayerController::SetCameraStateToPhysBody() {
  // Both start from the free camera's pose: it is where the view was last.
  SetCameraStateToFreeCam();
}

void PlayerController::SetCameraStateToFreeCam() {
  GameObject* cam = freeCam.Get();
  if (!cam) return;
  // Loading both states alike leaves nothing to ease, so the view does not glide after a switch.
  m_TargetCameraState.SetFromTransform(cam->transform());
  m_InterpolatingCameraState.SetFromTransform(cam->transform());
}

// ---- aim ----

Transform* PlayerController::getFireTransform() const {
  // Shots start from the camera in use: the body's own camera on foot, otherwise the free one.
  GameObject* g = usePhysicsBody ? physCam.Get() : freeCam.Get();
  return g ? &g->transform() : nullptr;
}
glm::vec3 PlayerController::getFirePoint() const {
  Transform* t = getFireTransform();
  return t ? t->position() : glm::vec3(0);
}
glm::quat PlayerController::getFireRotation() const {
  Transform* t = getFireTransform();
  return t ? t->rotation() : glm::quat(1, 0, 0, 0);
}

// ---- steps ----

float PlayerController::StepDeltaTime() { return std::clamp(Time::unscaledDeltaTime(), 0.0f, 0.04f); }

// Share of the remaining distance to cover in this step. With dt = 0.02 and lerpTime = 0.2 it is 1
// - 0.01^0.1, about 0.37. Because the rest shrinks exponentially, many short steps end where one
// long step would. A lerpTime of zero or less snaps to the target.
float PlayerController::PositionFraction(float dt, float lerpTime) {
  if (!(lerpTime > 0)) return 1;
  return std::clamp(1.0f - std::exp(dt * kLn001 / lerpTime), 0.0f, 1.0f);
}

void PlayerController::Ease(float dt) {
  m_InterpolatingCameraState.LerpTowards(m_TargetCameraState, PositionFraction(dt, positionLerpTime),
                                         PositionFraction(dt, rotationLerpTime));
}

// Takes only the angles from the eased state: the body's position belongs to the physics, so the
// state's x, y and z are not applied on foot.
void PlayerController::UpdatePhysBodyTransform() {
  GameObject* body = physBody.Get();
  if (!body) return;
  const CameraState& s = m_InterpolatingCameraState;
  Transform& bt = body->transform();
  bt.SetRotation(QuatFromEuler({0, s.yaw, 0}));
  if (GameObject* cam = physCam.Get()) cam->transform().SetRotation(QuatFromEuler({s.pitch, s.yaw, 0}));
  const glm::vec3 p = bt.position();
  const glm::vec3 limited{std::clamp(p.x, -80.0f, 80.0f), std::clamp(p.y, 0.5f, 100.0f), std::clamp(p.z, -80.0f, 80.0f)};
  // Writes only when a limit was crossed, because setting the position teleports the body.
  if (limited != p) bt.SetPosition(limited);
  // Only yaw turns the body: no tipping over.
  if (Rigidbody* rb = physRB.Get(); rb && rb->inSimulation()) rb->SetAngularVelocity(glm::vec3(0));
}

void PlayerController::ApplyState() {
  if (usePhysicsBody) {
    UpdatePhysBodyTransform();
  } else if (GameObject* cam = freeCam.Get()) {
    m_InterpolatingCameraState.UpdateTransform(cam->transform());
  }
}

void PlayerController::MoveBody() {
  const float dt = StepDeltaTime();
  const PlayerInputActions::PlayerActions& in = inputs.Player();
  const glm::vec2 move = in.Move.ReadValue<glm::vec2>();
  const float elevate = in.Elevate.ReadValue<float>();
  const float speedUp = in.SpeedUp.ReadValue<float>();
  float a = move.x * boost * 1.5f, b = move.y * boost * 1.5f, c = elevate * boost * 1.5f;
  // Zero restores the normal easing times. A positive value speeds movement up, threefold at 1,
  // and leaves the times as they were; a negative one keeps the speed but makes the view follow
  // slowly.
  if (speedUp == 0) {
    positionLerpTime = 0.35f;
    rotationLerpTime = 0.31f;
  } else if (speedUp > 0) {
    const float k = 2 * speedUp + 1;
    a *= k;
    b *= k;
    c *= k;
  } else {
    positionLerpTime = 0.9f;  // smooth, slow-following view
    rotationLerpTime = 0.45f;
  }
  m_TargetCameraState.Translate(glm::vec3(a, c, b) * dt * 9.0f);
  // In this case only the target has moved; easing and writing the pose are left to MoveCam and
  // RotateCam.
  if (preventMouseRotation) return;

  const float rx = in.RotationX.ReadValue<float>() * dt * 3 * 1.5f;
  // The negative factor turns positive input into a smaller pitch, which looks up.
  const float ry = in.RotationY.ReadValue<float>() * dt * -3 * 1.5f;
  m_TargetCameraState.yaw += rx * rotationSens * 4;
  m_TargetCameraState.pitch += ry * rotationSens * 4;
  m_TargetCameraState.LimitPitch();
  Ease(dt);

  if (!usePhysicsBody) {
    if (GameObject* cam = freeCam.Get()) m_InterpolatingCameraState.UpdateTransform(cam->transform());
    return;
  }
  const int32_t vertical = verticalMovement;
  UpdatePhysBodyTransform();
  // A jump is used up by one step, so holding the button does not push again.
  verticalMovement = 0;
  glm::vec3 f{a * dt * 9, c * dt * 9 + 6.0f * static_cast<float>(vertical), b * dt * 9};
  if (f != glm::vec3(0)) {
    if (Rigidbody* rb = physRB.Get()) {
      const float speed = glm::length(rb->velocity());
      // Dividing by the current speed weakens the push as the body gets faster: at speed 5 a fifth
      // of the force remains, which limits running speed without a hard cap.
      if (speed > 1) f /= speed;
      f *= 100.0f;
      Log::Debug("translation:(", f.x, ", ", f.y, ", ", f.z, ")");
      // The force is in the body's axes, so the yaw written by UpdatePhysBodyTransform above
      // steers it.
      rb->AddRelativeForce(f, ForceMode::Force);
    }
  }
  // A jump alone does not count as input here, so damping may still run in that frame.
  if (a != 0 || b != 0 || c != 0) inputFrame = true;
}

// Touch counterpart of MoveBody: takes the stick value, eases the view and moves the player in one
// call.
void PlayerController::MoveCam(glm::vec2 move) {
  positionLerpTime = 0.35f;
  rotationLerpTime = 0.31f;
  const float dt = StepDeltaTime();
  const float mx = boost * move.x * dt * 0.5f, mz = boost * move.y * dt * 0.5f;
  const float X = 500 * mx, Z = 500 * mz;
  const float vm = static_cast<float>(verticalMovement);
  float d;
  glm::vec3 step;
  if (usePhysicsBody) {
    // The jump is sized by the physics step, not the frame time: with a step of 0.02 and boost
    // 3.5, d = 0.017 / 0.02 * 3.5 * 0.5 = 1.4875, so the upward part is about 744.
    d = vm * 0.017f / Time::fixedDeltaTime() * boost * 0.5f;
    step = {X, 500 * d, Z};
    m_TargetCameraState.Translate(step);
  } else {
    d = boost * vm * 0.8f * dt * 0.5f;
    step = {X, 500 * d, Z};
    // The free camera scales the step by dt once more. Full stick with boost 3.5 and dt = 0.02
    // gives X = 17.5 and a move of 0.35 units; on foot the 17.5 serves as force.
    m_TargetCameraState.Translate(step * dt);
  }
  Ease(dt);
  if (usePhysicsBody) {
    UpdatePhysBodyTransform();
    // Cleared on foot only: the free camera keeps rising after StartJump until StopJump is called.
    verticalMovement = 0;
    if (step != glm::vec3(0))
      if (Rigidbody* rb = physRB.Get()) {
        const float speed = glm::length(rb->velocity());
        rb->AddRelativeForce(speed > 1 ? step / speed : step, ForceMode::Force);
      }
  } else if (GameObject* cam = freeCam.Get()) {
    m_InterpolatingCameraState.UpdateTransform(cam->transform());
  }
  if ((mx != 0 || d != 0 || mz != 0) && usePhysicsBody) inputFrame = true;
}

void PlayerController::RotateCam(float x, float y) {
  // The input is not scaled by frame time, so the caller passes the turn for this call; at
  // sensitivity 1 one unit is 4 degrees.
  m_TargetCameraState.yaw += x * rotationSens * 4;
  m_TargetCameraState.pitch += y * rotationSens * 4;
  m_TargetCameraState.LimitPitch();
  Ease(StepDeltaTime());
  ApplyState();
}

void PlayerController::ScrollChange(float scrollValue) {
  // In campaign mode the wheel must not change the game speed; a zero scroll has no direction and
  // would otherwise count as slowing down.
  if (!enableControls || CampaignModeOn() || scrollValue == 0) return;
  if (GameManager* gm = GameManager::Instance) gm->ChangeSpeedLevel(scrollValue > 0);
}

float PlayerController::GetScroll() const {
  const glm::vec2 v = inputs.Player().ScrollWheel.ReadValue<glm::vec2>();
  const float len = glm::length(v);
  return len <= 0.00001f ? 0.0f : v.y / len;
}

bool PlayerController::PlayerIsGrounded() const {
  Rigidbody* rb = physRB.Get();
  // A body outside the simulation counts as not grounded, so Dumping leaves it alone too.
  if (!rb || !rb->inSimulation()) return false;
  // The transform leads (a teleport reaches the simulation only at the next step).
  return Physics::Raycast(rb->transform().position(), {0, -1, 0}, 0.9f, kRayMask).has_value();
}

// Slows sliding on the ground and leaves the vertical speed alone. With dumpingPower 0.5 and a
// frame of 0.02 s it removes 0.02 * 0.5 * 10 = 10 percent of the horizontal velocity. Speeds below
// 0.2 are ignored, and the blast flag turns it off so a thrown player keeps flying.
void PlayerController::Dumping() {
  if (!usePhysicsBody || exploding) return;
  Rigidbody* rb = physRB.Get();
  if (!rb || !rb->inSimulation() || !PlayerIsGrounded()) return;
  const glm::vec3 v = rb->velocity();
  if (glm::length(v) < 0.2f) return;
  rb->SetVelocity(v - glm::vec3(v.x, 0, v.z) * Time::deltaTime() * dumpingPower * 10.0f);
}

void PlayerController::StartExploding(glm::vec3 explPos, float force, float radius) {
  exploding = true;
  // Dividing by the physics step turns the push into a force for one step: at 0.02 s a force of
  // 100 becomes 500.
  if (Rigidbody* rb = physRB.Get())
    rb->AddExplosionForce(force / Time::fixedDeltaTime() * 0.1f, explPos, radius, 0.6f, ForceMode::Force);
  explosionStartTime = Time::time();
  // Stopping the earlier check lets a second blast start its own full wait instead of being ended
  // by the first one's timer.
  StopRoutine(explosionRoutine_);
  explosionRoutine_ = StartRoutine(ExplosionCheck());
}

Routine PlayerController::ExplosionCheck() {
  // Looks once a second and clears the flag when the player is on the ground; while still in the
  // air it waits another second. The first look comes only after the wait, since the player may
  // not have left the ground yet.
  while (exploding && usePhysicsBody && enableControls) {
    co_await WaitSeconds(1.0f);
    if (PlayerIsGrounded() && Time::time() - explosionStartTime > 0.7f) exploding = false;
  }
}

}  // namespace qorm
