#pragma once
// Mesh: triangle geometry shared between renderers through shared_ptr.
// Winding: front faces are clockwise seen from outside (the left-handed convention: +X right,
// +Y up, +Z forward). One or two submeshes: a fractured piece keeps its outer faces in submesh 0
// and its inner (fresh break) faces in submesh 1, each drawn with its own material.
// Units: metres. Threading: build anywhere; draw and upload on the main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qorm {

struct Bounds {
  glm::vec3 center{0};
  glm::vec3 extents{0};  // half size
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  glm::vec3 size() const { return extents * 2.0f; }
};

class Mesh {
 public:
  struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // empty: computed flat-ish from faces by RecalculateNormals
  std::vector<glm::vec2> uvs;      // optional
  std::vector<glm::vec4> colors;   // optional, multiplies the material colour
  std::vector<uint32_t> indices;   // triangles, every submesh's range in turn
  std::vector<SubMesh> submeshes;  // empty: one submesh over all indices

  Mesh() = default;
  Mesh(const Mesh& other);  // copies the geometry, never the GPU buffers
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh();

  // Call after editing the arrays: refreshes bounds and re-uploads on the next draw.
  void MarkChanged();
  void RecalculateBounds();
  void RecalculateNormals();  // area-weighted vertex normals
  const Bounds& bounds() const { return bounds_; }
  size_t submeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
  SubMesh submesh(size_t i) const;
  size_t triangleCount() const { return indices.size() / 3; }
  uint32_t version() const { return version_; }

  // Unit shapes centred on the origin.
  static std::shared_ptr<Mesh> Box(const glm::vec3& size = glm::vec3(1));
  // A flat plane in XZ facing +Y; uvs run 0..uvTiles across it.
  static std::shared_ptr<Mesh> Plane(const glm::vec2& size, const glm::vec2& uvTiles = glm::vec2(1));
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);

  // Renderer internals: GPU buffers, rebuilt when the context or the version changes.
  struct Gpu {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    uint32_t generation = 0, version = 0;
  };
  Gpu& gpu() const { return gpu_; }

 private:
  Bounds bounds_;
  uint32_t version_ = 1;
  mutable Gpu gpu_;
};

}  // namespace qorm
