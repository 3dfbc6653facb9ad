#pragma once
// The player's viewpoint: a free camera or a walking physics body with its own camera, plus the
// animated map-preview camera shown between levels. Input moves a target pose; the visible pose
// eases toward it.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "game/player/PlayerInputActions.h"
#include "game/structure/Layers.h"

namespace qorm {

class Rigidbody;
class Transform;

// Marks the player's physics body; damage volumes throw it through PlayerController::StartExploding.
class PhysicsPlayerController : public Component {
  QORM_COMPONENT(PhysicsPlayerController)
};

// Hermite curve keyed like an animation curve (time, value, in/out tangents).
struct SensitivityCurve {
  struct Key {
    float time, value, inTangent, outTangent;
  };
  std::vector<Key> keys;
  float Evaluate(float t) const;
};

class PlayerController : public Component {
  QORM_COMPONENT(PlayerController)
 public:
  class CameraState {
   public:
    float yaw = 0, pitch = 0, roll = 0;
    float x = 0, y = 0, z = 0;
    void SetFromTransform(const Transform& t);
    void Translate(const glm::vec3& translation);
    void LerpTowards(CameraState& target, float positionLerpPct, float rotationLerpPct);
    void UpdateTransform(Transform& t) const;
    // Keeps the view short of straight up or down: past 90 degrees the picture turns upside down.
    void LimitPitch();
    glm::vec3 position() const { return {x, y, z}; }
  };

  static PlayerController* instance;

  PlayerInputActions inputs;
  float boost = 3.5f;
  float positionLerpTime = 0.2f;
  SensitivityCurve mouseSensitivityCurve{{{0, 0.75f, 0, 5}, {1, 1, 0, 0}}};
  float rotationSens = 1;
  float rotationLerpTime = 0.01f;
  Ref<GameObject> _MobileControlsHolder;
  bool MobileControls = false;
  bool preventMouseRotation = true;
  bool usePhysicsBody = true;
  Ref<GameObject> physBody;
  Ref<GameObject> physCam;
  Ref<GameObject> freeCam;
  Ref<GameObject> mapPreviewCam;
  Ref<Rigidbody> physRB;
  bool enableControls = false;
  bool exploding = false;
  float explosionStartTime = 0;
  bool cursorIsVisible = false;
  int32_t verticalMovement = 0;
  bool inputFrame = false;
  float dumpingPower = 0.5f;
  CameraState m_TargetCameraState;
  CameraState m_InterpolatingCameraState;

  // Links to systems built later, set in game/flow/GameWiring.cpp; each is checked before use.
  static inline std::function<bool()> isTouchDevice;   // the platform test; default: a touch was seen
  static inline std::function<bool()> isBuilding;      // the editor is building

  static constexpr float kMaxPitch = 85;

  // Body placement rays skip this layer (the body's own).
  static constexpr int kBodyLayer = Layers::kAimSkip;

  ~PlayerController() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void LockCursor();
  void UnlockCursor();
  bool IsCursorLocked() const { return !cursorIsVisible; }
  void SetSensitivity(float sens) { rotationSens = sens; }
  void SetCameraSpeed(float speed) { boost = speed; }

  void UseFreeCam(bool freeCamera);
  void SwitchToFreeCam();
  void SwitchToPhysBody();
  void ReenableBodies();
  void EnableMapPreviewCam() { EnableMapPreviewCam(1.0f); }
  void EnableMapPreviewCam(float animSpeed);
  void DisableMapPreviewCam();
  bool InMapPreview() const;
  void ResetCameraStateTrasonforms();
  // Turns the view toward the middle of the standing structure (leaving the preview on foot).
  void FaceStructure();
  void SetCameraStateToPhysBody();
  void SetCameraStateToFreeCam();

  glm::vec3 getFirePoint() const;
  glm::quat getFireRotation() const;
  Transform* getFireTransform() const;

  void MoveCam(glm::vec2 move);
  void RotateCam(float x, float y);
  void StartJump() { verticalMovement = 1; }
  void StopJump() { verticalMovement = 0; }
  void ScrollChange(float scrollValue);
  float GetScroll() const;
  bool IsMobile() const { return MobileControls; }
  bool PlayerIsGrounded() const;
  void StartExploding(glm::vec3 explPos, float force, float radius);

  // The keyboard and mouse step and the ground damping (run by Update and LateUpdate).
  void MoveBody();
  void Dumping();
  // Frame time every step uses: unscaled, clamped to [0, 0.04] s.
  static float StepDeltaTime();
  static float PositionFraction(float dt, float lerpTime);

 private:
  void Ease(float dt);
  void ApplyState();
  void UpdatePhysBodyTransform();
  bool CampaignOrBuilding() const;
  bool PlaceBodyBelow(glm::vec3 from, float maxDistance, bool moveRigidbody);
  Routine ExplosionCheck();
  RoutineHandle explosionRoutine_;
  int jumpHandler_ = 0, scrollHandler_ = 0;
};

}  // namespace qorm
