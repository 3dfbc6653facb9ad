/*
 * Turns sets of bounding planes into closed convex polyhedra, and those into texture coordinates
 * and triangles. The box, column and wedge makers only assemble plane lists; MakeConvexShape cuts
 * a huge box down with them and derives corners, volume, centroid and bounds from what is left.
 * The cutting runs in double precision and is narrowed to float at the end. planes[i] and faces[i]
 * must keep describing the same face, because BuildShapeMesh takes a loop's normal from the plane
 * of equal index.
 */
#include "game/structure/fracture/Shape.h"

#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "game/structure/fracture/ConvexCell.h"

namespace qorm::fracture {

bool Shape::Contains(const glm::vec3& p, float eps) const {
  for (const Plane& pl : planes)
    if (pl.Distance(p) > eps) return false;
  // With no planes the loop rejects nothing, so an invalid shape has to be turned away here.
  return !planes.empty();
}

namespace {
// Keeps the name and kind but has no planes and zero volume, so Valid() is false.
Shape Invalid(const Shape& s) {
  Shape out;
  out.name = s.name;
  out.kind = s.kind;
  return out;
}
}  // namespace

Shape MakeConvexShape(std::string name, ShapeKind kind, const std::vector<Plane>& planes) {
  Shape s;
  s.name = std::move(name);
  s.kind = kind;
  // Far larger than any block: a face of this box surviving means the planes leave the shape open.
  constexpr double kFar = 64.0;
  detail::Cell cell = detail::BoxCell(glm::dvec3(-kFar), glm::dvec3(kFar)), tmp;
  for (size_t i = 0; i < planes.size(); ++i) {
    glm::dvec3 n(planes[i].normal);
    double len = glm::length(n);
    if (len < 1e-12) continue;
    // Offset and normal are divided by the same length to keep the plane in place: normal (0, 2,
    // 0) with offset 1 becomes (0, 1, 0) with 0.5.
    detail::DPlane pl{n / len, planes[i].offset / len};
    // The caller's index goes in as the tag, which later ties each surviving face to its plane.
    detail::ClipResult r = detail::Clip(cell, pl, static_cast<int>(i), tmp, 1e-9);
    if (r == detail::ClipResult::Empty) {
      Log::Error("Fracture shape '", s.name, "' is empty");
      return Invalid(s);
    }
    if (r == detail::ClipResult::Clipped) std::swap(cell, tmp);
  }
  detail::Weld(cell, 1e-9);
  for (const detail::Cell::Face& f : cell.faces) {
    // Tags taken from the caller's list start at 0, so a negative one belongs to the starting box.
    if (f.tag < 0) {
      Log::Error("Fracture shape '", s.name, "' is not closed");
      return Invalid(s);
    }
  }
  for (const glm::dvec3& v : cell.verts) s.vertices.emplace_back(v);
  // Planes in the caller's order, redundant ones left out.
  for (size_t i = 0; i < planes.size(); ++i) {
    for (const detail::Cell::Face& f : cell.faces) {
      if (f.tag != static_cast<int>(i)) continue;
      s.planes.push_back({glm::vec3(f.plane.n), static_cast<float>(f.plane.d)});
      s.faces.push_back(f.loop);
    }
  }
  detail::MassProps m = detail::ComputeMass(cell);
  s.volume = static_cast<float>(m.volume);
  s.centroid = glm::vec3(m.centroid);
  // Starting from a real corner, not zero, keeps the origin out of the bounds of a shape that lies
  // off-centre.
  s.boundsMin = s.boundsMax = s.vertices.front();
  for (const glm::vec3& v : s.vertices) {
    s.boundsMin = glm::min(s.boundsMin, v);
    s.boundsMax = glm::max(s.boundsMax, v);
  }
  return s;
}

Shape MakeBox(std::string name, ShapeKind kind, const glm::vec3& size) {
  glm::vec3 h = size * 0.5f;
  return MakeConvexShape(std::move(name), kind,
                         {{{1, 0, 0}, h.x}, {{-1, 0, 0}, h.x}, {{0, 1, 0}, h.y},
                          {{0, -1, 0}, h.y}, {{0, 0, 1}, h.z}, {{0, 0, -1}, h.z}});
}

Shape MakeCube() { return MakeBox("Cube", ShapeKind::Cube, {1.f, 1.f, 1.f}); }
Shape MakeSlab() { return MakeBox("Slab", ShapeKind::Slab, {1.f, 0.25f, 1.f}); }
Shape MakeBeam() { return MakeBox("Beam", ShapeKind::Beam, {2.f, 0.5f, 0.5f}); }

Shape MakeColumn(int sides, float diameter, float height) {
  if (sides < 3) {
    Log::Warning("Fracture column needs at least 3 sides, got ", sides);
    sides = 3;
  }
  std::vector<Plane> planes{{{0, 1, 0}, height * 0.5f}, {{0, -1, 0}, height * 0.5f}};
  // Corners on the circle: the facets' mid-lines sit slightly inside it.
  double r = diameter * 0.5, step = 2.0 * std::numbers::pi / sides;
  // For 12 sides and diameter 0.8 the corners lie at 0.4 and the facets at 0.4 * cos(15 degrees),
  // about 0.386.
  double apothem = r * std::cos(step * 0.5);
  for (int i = 0; i < sides; ++i) {
    double a = step * i;
    planes.push_back({{static_cast<float>(std::sin(a)), 0.f, static_cast<float>(std::cos(a))},
                      static_cast<float>(apothem)});
  }
  return MakeConvexShape("Column", ShapeKind::Column, planes);
}

Shape MakeWedge() {
  // Full floor and back wall; the slope runs from the front bottom edge to the back top edge.
  float s = static_cast<float>(std::sqrt(0.5));
  // The slope plane means y <= z. Together with z <= 0.5 and y >= -0.5 it also bounds the top and
  // front, so five planes close the shape.
  return MakeConvexShape("Wedge", ShapeKind::Wedge,
                         {{{0, -1, 0}, 0.5f}, {{0, 0, 1}, 0.5f}, {{1, 0, 0}, 0.5f},
                          {{-1, 0, 0}, 0.5f}, {{0, s, -s}, 0.f}});
}

std::vector<Shape> StandardShapes() {
  return {MakeCube(), MakeSlab(), MakeBeam(), MakeColumn(), MakeWedge()};
}

glm::vec2 BoxProjectUV(const glm::vec3& p, const glm::vec3& n) {
  glm::vec3 a = glm::abs(n);
  // Ties go to Y first, then X, so the wedge's 45 degree slope is projected from above. One
  // coordinate changes sign between opposite faces, so neither is a mirror image of the other seen
  // from outside.
  if (a.y >= a.x && a.y >= a.z) return {p.x, n.y > 0.f ? p.z : -p.z};
  if (a.x >= a.z) return {n.x > 0.f ? -p.z : p.z, p.y};
  return {n.z > 0.f ? p.x : -p.x, p.y};
}

glm::vec2 PlanarProjectUV(const glm::vec3& p, const glm::vec3& n) {
  // The helper axis must not be parallel to n, or the cross product has no length to normalize. Y
  // is used only when |n.x| is at least 0.6, which leaves |n.y| at most 0.8.
  glm::vec3 h = std::abs(n.x) < 0.6f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  glm::vec3 u = glm::normalize(glm::cross(h, n));
  glm::vec3 v = glm::cross(n, u);
  return {glm::dot(p, u), glm::dot(p, v)};
}

ShapeMesh BuildShapeMesh(const Shape& shape) {
  ShapeMesh m;
  for (size_t f = 0; f < shape.faces.size(); ++f) {
    const std::vector<int>& loop = shape.faces[f];
    const glm::vec3 n = shape.planes[f].normal;
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int i : loop) {
      m.positions.push_back(shape.vertices[i]);
      m.normals.push_back(n);
      m.uvs.push_back(BoxProjectUV(shape.vertices[i], n));
    }
    // Fans out from the loop's first corner, keeping its winding: four corners give (0, 1, 2) and
    // (0, 2, 3). Corners are not shared between faces, since each face needs its own normal.
    for (uint32_t k = 1; k + 1 < loop.size(); ++k) {
      m.indices.push_back(base);
      m.indices.push_back(base + k);
      m.indices.push_back(base + k + 1);
    }
  }
  return m;
}

}  // namespace qorm::fracture
