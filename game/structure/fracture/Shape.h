#pragma once
// Block shapes as convex polyhedra in local block space (origin at the block's grid centre,
// +X right, +Y up, +Z forward, one unit per grid cell), and the flat-shaded mesh of an unbroken block.
// Pure geometry: no GL, no physics.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qorm::fracture {

// A half-space boundary: points p with dot(normal, p) <= offset are inside; normal is unit, outward.
struct Plane {
  glm::vec3 normal{0.f, 1.f, 0.f};
  float offset = 0.f;
  float Distance(const glm::vec3& p) const { return glm::dot(normal, p) - offset; }
};

enum class ShapeKind : int32_t { Cube = 0, Slab = 1, Beam = 2, Column = 3, Wedge = 4, Custom = 100 };

struct Shape {
  std::string name;
  ShapeKind kind = ShapeKind::Custom;
  std::vector<Plane> planes;             // one per face, outward
  std::vector<glm::vec3> vertices;       // corner points
  std::vector<std::vector<int>> faces;   // faces[i]: loop of vertex indices on planes[i], counter-clockwise seen from outside
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};
  float volume = 0.f;
  glm::vec3 centroid{0.f};               // centre of mass (not necessarily the origin, e.g. a wedge)

  bool Contains(const glm::vec3& p, float eps = 1e-5f) const;
  glm::vec3 Size() const { return boundsMax - boundsMin; }
  bool Valid() const { return planes.size() >= 4 && volume > 0.f; }
};

// Builds a shape from its bounding planes (outward normals, need not be unit). Planes that bound
// nothing are dropped. An unbounded or empty set logs an error and yields an invalid (empty) shape.
Shape MakeConvexShape(std::string name, ShapeKind kind, const std::vector<Plane>& planes);

Shape MakeBox(std::string name, ShapeKind kind, const glm::vec3& size);
Shape MakeCube();                                              // 1 x 1 x 1
Shape MakeSlab();                                              // 1 x 0.25 x 1
Shape MakeBeam();                                              // 2 x 0.5 x 0.5, long along X
Shape MakeColumn(int sides = 12, float diameter = 0.8f, float height = 2.f);  // prism along Y
Shape MakeWedge();                                             // 1 x 1 x 1 ramp rising towards +Z
// The five standard shapes, in ShapeKind order.
std::vector<Shape> StandardShapes();

// Texture coordinates for a point on a face by box projection: one uv unit per world unit, so
// textures tile by world size and broken pieces continue the unbroken block's surface.
glm::vec2 BoxProjectUV(const glm::vec3& blockPos, const glm::vec3& faceNormal);
// Planar projection onto a face's own plane (fracture faces), also one uv unit per world unit.
glm::vec2 PlanarProjectUV(const glm::vec3& blockPos, const glm::vec3& faceNormal);

// Flat-shaded triangle mesh. Triangles wind counter-clockwise around their outward normal
// (cross(b - a, c - a) points along the normal).
struct ShapeMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

ShapeMesh BuildShapeMesh(const Shape& shape);

}  // namespace qorm::fracture
