/*
 * Builds triangle meshes and keeps their derived data in step with the arrays. The shape builders
 * fill positions, normals and uvs first, then add triangles through AddTriangle, which reads those
 * positions to choose the winding, and finish with MarkChanged. That call refreshes the bounds and
 * raises the version, which is how the renderer learns that its GPU buffers are stale. Code that
 * edits the public arrays directly has to call it too.
 */
#include "engine/render/Mesh.h"

#include <epoxy/gl.h>

#include <cmath>

#include "engine/platform/gl/GlContext.h"

namespace qorm {

// version_ and gpu_ are left out on purpose: they start at 1 and zeros, so the copy uploads its
// own buffers and two destructors can't delete the same GL names.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      positions(other.positions),
      normals(other.normals),
      uvs(other.uvs),
      colors(other.colors),
      indices(other.indices),
      submeshes(other.submeshes),
      bounds_(other.bounds_) {}

Mesh::~Mesh() {
  // Names from an earlier context generation went away with that context, and the same numbers may
  // now belong to other objects.
  if (gpu_.generation != 0 && gpu_.generation == gl::Generation()) {
    glDeleteVertexArrays(1, &gpu_.vao);
    glDeleteBuffers(1, &gpu_.vbo);
    glDeleteBuffers(1, &gpu_.ibo);
  }
}

void Mesh::MarkChanged() {
  RecalculateBounds();
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds_ = {};
    return;
  }
  glm::vec3 lo = positions[0], hi = positions[0];
  for (const auto& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Corners (0,0,0) and (2,4,0) give centre (1,2,0) and half size (1,2,0).
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // A triangle with an index past the positions is skipped, so it adds to no normal.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // With clockwise front faces in left-handed space, (b-a) x (c-a) points outwards.
    glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The cross product's length is twice the triangle's area, so adding it before normalising
    // lets large faces count for more.
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    float l = glm::length(n);
    // Vertices that no triangle uses, or only zero-area ones, get an up normal instead of a
    // division by zero.
    n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
  }
}

Mesh::SubMesh Mesh::submesh(size_t i) const {
  if (submeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  // An index past the end gives an empty range, so nothing is drawn for it.
  return i < submeshes.size() ? submeshes[i] : SubMesh{};
}

namespace {

// Appends a triangle facing `outward`, flipping it when needed.
void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const glm::vec3& outward) {
  glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  if (glm::dot(n, outward) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// u and v are half edges: corners lie at center ± u ± v. The winding comes from n, so the order of
// u and v affects only the uvs.
void AddQuad(Mesh& m, const glm::vec3& center, const glm::vec3& u, const glm::vec3& v, const glm::vec3& n,
             const glm::vec2& uvScale) {
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    m.positions.push_back(center + u * c.x + v * c.y);
    m.normals.push_back(n);
    m.uvs.push_back((c * 0.5f + 0.5f) * uvScale);
  }
  AddTriangle(m, base, base + 1, base + 2, n);
  AddTriangle(m, base, base + 2, base + 3, n);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Box(const glm::vec3& size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  glm::vec3 h = size * 0.5f;
  // Each face has its own four vertices, 24 in all, because a shared corner could not hold three
  // different normals.
  AddQuad(*m, {h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0}, {1, 0, 0}, {1, 1});
  AddQuad(*m, {-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}, {-1, 0, 0}, {1, 1});
  AddQuad(*m, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0}, {1, 1});
  AddQuad(*m, {0, -h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z}, {0, -1, 0}, {1, 1});
  AddQuad(*m, {0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1}, {1, 1});
  AddQuad(*m, {0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1}, {1, 1});
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> Mesh::Plane(const glm::vec2& size, const glm::vec2& uvTiles) {
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  AddQuad(*m, {0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, 0, size.y * 0.5f}, {0, 1, 0}, uvTiles);
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  m->name = "Sphere";
  // Fewer than three segments or two rings encloses no volume, and zero would divide by zero
  // below.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  const float pi = 3.14159265f;
  for (int r = 0; r <= rings; ++r) {
    float phi = pi * r / rings;
    // The last column repeats the first position with u = 1; sharing vertices would squeeze the
    // whole texture backwards into the final segment.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * pi * s / segments;
      glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      m->positions.push_back(n * radius);
      m->normals.push_back(n);
      m->uvs.push_back({float(s) / segments, float(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b lie on ring r, c and d below them. With 24 segments a row has 25 vertices, so r =
      // 1, s = 0 gives 25, 26, 50, 51.
      uint32_t a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
      glm::vec3 out = m->positions[a] + m->positions[b] + m->positions[c] + m->positions[d];
      // At the poles one edge of the quad shrinks to a point, so the first and last rings need
      // just one triangle per segment.
      if (r != 0) AddTriangle(*m, a, b, d, out);
      if (r != rings - 1) AddTriangle(*m, a, d, c, out);
    }
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>();
  m->name = "Cylinder";
  segments = std::max(segments, 3);
  const float pi = 3.14159265f, h = height * 0.5f;
  for (int s = 0; s <= segments; ++s) {
    float t = 2 * pi * s / segments;
    glm::vec3 n(std::cos(t), 0, std::sin(t));
    // Bottom then top, so even indices are bottom vertices; the side triangles below rely on this.
    for (float y : {-h, h}) {
      m->positions.push_back(n * radius + glm::vec3(0, y, 0));
      m->normals.push_back(n);
      m->uvs.push_back({float(s) / segments, y > 0 ? 1.0f : 0.0f});
    }
  }
  for (int s = 0; s < segments; ++s) {
    uint32_t a = s * 2, b = a + 1, c = a + 2, d = a + 3;
    glm::vec3 out = m->normals[a] + m->normals[c];
    AddTriangle(*m, a, b, d, out);
    AddTriangle(*m, a, d, c, out);
  }
  // The caps repeat the rim vertices because their normals point along Y, not outwards, which
  // keeps the edge sharp.
  for (float y : {-h, h}) {
    glm::vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
    uint32_t center = static_cast<uint32_t>(m->positions.size());
    m->positions.push_back({0, y, 0});
    m->normals.push_back(n);
    m->uvs.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float t = 2 * pi * s / segments;
      m->positions.push_back({std::cos(t) * radius, y, std::sin(t) * radius});
      m->normals.push_back(n);
      m->uvs.push_back({std::cos(t) * 0.5f + 0.5f, std::sin(t) * 0.5f + 0.5f});
    }
    for (int s = 0; s < segments; ++s) AddTriangle(*m, center, center + 1 + s, center + 2 + s, n);
  }
  m->MarkChanged();
  return m;
}

}  // namespace qorm
