/*
 * Keeps enabled cameras, lights, mesh renderers and line renderers in per-type registries, and
 * does the camera's projection maths and the renderers' world bounds. OnEnable adds a component to
 * its registry, while OnDisable and the destructor take it out, so lookups such as the main camera
 * or the sun search the registry instead of the scene. Projections build on the view and
 * projection matrices, which are recomputed on each call from the transform, the camera's fields
 * and one screen size shared by all cameras.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace qorm {

// Must stay in namespace qorm, outside the unnamed namespace, to match the friend declaration that
// opens the private slot_.
struct CameraSlotOf {
  detail::RegistrySlot& operator()(Camera* c) const { return c->slot_; }
};
struct LightSlotOf {
  detail::RegistrySlot& operator()(Light* c) const { return c->slot_; }
};
struct MeshRendererSlotOf {
  detail::RegistrySlot& operator()(MeshRenderer* c) const { return c->slot_; }
};
struct LineSlotOf {
  detail::RegistrySlot& operator()(LineRenderer* c) const { return c->slot_; }
};

namespace {
int g_screenW = 1280, g_screenH = 720;
}

// ---- Camera ----

void Camera::OnEnable() { detail::Registry<Camera>::Add(this, slot_); }
void Camera::OnDisable() { detail::Registry<Camera>::Remove(slot_, CameraSlotOf{}); }
// Repeats the removal so that a camera destroyed while still registered leaves no dangling pointer
// in the list.
Camera::~Camera() { detail::Registry<Camera>::Remove(slot_, CameraSlotOf{}); }

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : allCameras()) {
    if (c->gameObject()->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::SetScreenSize(int width, int height) {
  // At least 1 pixel each way keeps aspect() and the pixel-to-viewport divisions from dividing by
  // zero.
  g_screenW = std::max(width, 1);
  g_screenH = std::max(height, 1);
}
int Camera::screenWidth() { return g_screenW; }
int Camera::screenHeight() { return g_screenH; }
float Camera::aspect() const { return float(g_screenW) / float(g_screenH); }

glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  glm::vec3 p = t.position();
  glm::quat q = t.rotation();
  return glm::lookAtLH(p, p + q * glm::vec3(0, 0, 1), q * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projectionMatrix() const {
  float n = std::max(nearClipPlane, 0.001f);
  // Keeps the depth range from collapsing: near 5 with far 2 renders with far 5.01. The fields
  // themselves stay unchanged.
  float f = std::max(farClipPlane, n + 0.01f);
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect(), n, f);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  glm::vec4 clip = viewProjectionMatrix() * glm::vec4(world, 1.0f);
  // Avoids dividing by zero for points in the camera's plane. Points behind the camera keep a
  // negative w, which mirrors x and y, so callers must check that the returned z is positive.
  float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
  glm::vec3 ndc = glm::vec3(clip) / w;
  float z = glm::dot(world - transform().position(), transform().forward());
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * g_screenW, v.y * g_screenH, v.z};
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
  glm::mat4 inv = glm::inverse(viewProjectionMatrix());
  glm::vec2 ndc = viewport * 2.0f - 1.0f;
  // Depths -1 and 1 are the near and far planes under the _NO projection, so the ray starts on the
  // near plane, not at the eye.
  glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
  glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
  return {pa, glm::normalize(pb - pa)};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  return ViewportPointToRay({screen.x / g_screenW, screen.y / g_screenH});
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  Ray r = ScreenPointToRay({screen.x, screen.y});
  // z is measured along the camera's forward, not along the ray.
  float along = glm::dot(r.direction, transform().forward());
  glm::vec3 eye = transform().position();
  // At 60 degrees off forward, along is 0.5, so z = 10 means travelling 20 along the ray from the
  // eye.
  return eye + r.direction * (screen.z / std::max(along, 1e-6f));
}

// ---- Light ----

void Light::OnEnable() { detail::Registry<Light>::Add(this, slot_); }
void Light::OnDisable() { detail::Registry<Light>::Remove(slot_, LightSlotOf{}); }
Light::~Light() { detail::Registry<Light>::Remove(slot_, LightSlotOf{}); }
Light* Light::sun() {
  auto& l = detail::Registry<Light>::List();
  return l.empty() ? nullptr : l.front();
}

// ---- MeshRenderer ----

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  if (materials.empty())
    materials.push_back(std::move(m));
  else
    materials[0] = std::move(m);
}

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {transform().position(), glm::vec3(0)};
  const glm::mat4& m = transform().localToWorldMatrix();
  const Bounds& b = mesh->bounds();
  glm::vec3 c = glm::vec3(m * glm::vec4(b.center, 1.0f));
  glm::vec3 e(0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * b.extents[j];
  return {c, e};
}

void MeshRenderer::OnEnable() { detail::Registry<MeshRenderer>::Add(this, slot_); }
void MeshRenderer::OnDisable() { detail::Registry<MeshRenderer>::Remove(slot_, MeshRendererSlotOf{}); }
MeshRenderer::~MeshRenderer() { detail::Registry<MeshRenderer>::Remove(slot_, MeshRendererSlotOf{}); }

// ---- LineRenderer ----

void LineRenderer::OnEnable() { detail::Registry<LineRenderer>::Add(this, slot_); }
void LineRenderer::OnDisable() { detail::Registry<LineRenderer>::Remove(slot_, LineSlotOf{}); }
LineRenderer::~LineRenderer() { detail::Registry<LineRenderer>::Remove(slot_, LineSlotOf{}); }

}  // namespace qorm
