#pragma once
// Convex polyhedron clipping in double precision: the core of shape building and Voronoi cells.
// Internal to qorm_fracture.
#include <vector>

#include <glm/glm.hpp>

namespace qorm::fracture::detail {

struct DPlane {
  glm::dvec3 n{0.0, 1.0, 0.0};  // unit, outward
  double d = 0.0;               // inside: dot(n, p) <= d
};

struct Cell {
  struct Face {
    DPlane plane;
    int tag = 0;                // who made the face (shape plane index >= 0, or a negative id)
    std::vector<int> loop;      // counter-clockwise around plane.n
  };
  std::vector<glm::dvec3> verts;
  std::vector<Face> faces;
  bool Empty() const { return faces.size() < 4; }
};

enum class ClipResult { Unchanged, Clipped, Empty };

// Keeps the part of `in` with dot(n, p) <= d. Writes `out` only when the result is Clipped.
ClipResult Clip(const Cell& in, const DPlane& plane, int tag, Cell& out, double eps);

// An axis-aligned box cell; face tags are -1.
Cell BoxCell(const glm::dvec3& lo, const glm::dvec3& hi);

// Merges vertices closer than `tol`, drops faces left with fewer than three corners or no area,
// drops unused vertices.
void Weld(Cell& c, double tol);

struct MassProps {
  double volume = 0.0;
  glm::dvec3 centroid{0.0};
};
MassProps ComputeMass(const Cell& c);

}  // namespace qorm::fracture::detail
