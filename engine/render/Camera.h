#pragma once
// Camera: perspective view from its object's transform (+Z forward, left-handed).
// Units: metres, fieldOfView in degrees. Threading: main thread only (the GL thread).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/detail/Registry.h"

namespace qorm {

enum class CameraClear : int32_t { Sky = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};  // unit length
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  QORM_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000.0f;
  CameraClear clearFlags = CameraClear::Sky;
  glm::vec4 backgroundColor{0.45f, 0.62f, 0.85f, 1.0f};
  float depth = 0.0f;  // cameras draw in ascending depth

  // The enabled camera tagged "MainCamera", else the first enabled camera; nullptr when none.
  static Camera* main();
  static const std::vector<Camera*>& allCameras() { return detail::Registry<Camera>::List(); }

  // Size of the picture the camera renders into, in pixels (the window's drawable size).
  static void SetScreenSize(int width, int height);
  static int screenWidth();
  static int screenHeight();
  int pixelWidth() const { return screenWidth(); }
  int pixelHeight() const { return screenHeight(); }
  float aspect() const;

  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;
  glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

  // Screen points are pixels with the origin at the bottom-left; z is the distance along forward.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;  // 0..1 across the screen
  Ray ScreenPointToRay(const glm::vec2& screen) const;
  Ray ViewportPointToRay(const glm::vec2& viewport) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;  // z: distance from the camera

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;

 private:
  friend struct CameraSlotOf;
  detail::RegistrySlot slot_;
};

// Directional light (the sun). The first enabled one sets the sun's direction (its forward),
// colour and intensity (times the settings' sunIntensity); without one the settings hold.
class Light : public Component {
  QORM_COMPONENT(Light)
 public:
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
  bool shadows = true;

  static Light* sun();
  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;

 private:
  friend struct LightSlotOf;
  detail::RegistrySlot slot_;
};

}  // namespace qorm
