/*
 * Cuts convex polyhedra with half-spaces, keeping corners as indices into one vertex list that the
 * faces share. A box from BoxCell is the starting solid; each Clip reads one cell and builds
 * another, so repeated cuts swap the two between calls. Weld then removes near-duplicate corners,
 * and ComputeMass integrates over the faces. Clipping and welding carry each face's plane and tag
 * along unchanged, so planes can still be compared exactly after many cuts.
 */
#include "game/structure/fracture/ConvexCell.h"

#include <algorithm>
#include <cmath>

namespace qorm::fracture::detail {

namespace {

// Orthonormal u, v with cross(u, v) == n, chosen the same way for the same n.
void Basis(const glm::dvec3& n, glm::dvec3& u, glm::dvec3& v) {
  // The helper axis must not be nearly parallel to n, or the cross product vanishes. When |n.x| is
  // at least 0.6, a unit n has |n.y| of at most 0.8, so Y is usable.
  glm::dvec3 a = std::abs(n.x) < 0.6 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 1, 0);
  u = glm::normalize(glm::cross(a, n));
  v = glm::cross(n, u);
}

struct EdgeHit {
  int lo, hi, index;
};

}  // namespace

// `out` must be a different cell from `in`, because it is cleared while `in` is still being read.
// Use it only when the result is Clipped.
ClipResult Clip(const Cell& in, const DPlane& plane, int tag, Cell& out, double eps) {
  // Scratch kept between calls: clipping runs hundreds of times per model.
  thread_local std::vector<double> dist;
  thread_local std::vector<int> remap;
  thread_local std::vector<EdgeHit> hits;
  thread_local std::vector<int> cap;
  thread_local std::vector<std::pair<double, int>> order;

  const size_t nv = in.verts.size();
  dist.resize(nv);
  bool anyOut = false, anyIn = false;
  for (size_t i = 0; i < nv; ++i) {
    dist[i] = glm::dot(plane.n, in.verts[i]) - plane.d;
    anyOut |= dist[i] > eps;
    anyIn |= dist[i] < -eps;
  }
  // Tested before Empty, so a plane that merely touches the cell within eps changes nothing.
  if (!anyOut) return ClipResult::Unchanged;
  if (!anyIn) return ClipResult::Empty;

  out.verts.clear();
  out.faces.clear();
  remap.assign(nv, -1);
  hits.clear();
  cap.clear();
  for (size_t i = 0; i < nv; ++i) {
    if (dist[i] <= eps) {
      remap[i] = static_cast<int>(out.verts.size());
      out.verts.push_back(in.verts[i]);
      // Corners on the plane belong to the cap too; their edges produce no crossing point that
      // would add them.
      if (dist[i] >= -eps) cap.push_back(remap[i]);
    }
  }
  auto crossing = [&](int a, int b) {
    int lo = std::min(a, b), hi = std::max(a, b);
    for (const EdgeHit& h : hits)
      if (h.lo == lo && h.hi == hi) return h.index;
    // Always interpolate from the lower index so both faces sharing the edge get the same point.
    double t = dist[lo] / (dist[lo] - dist[hi]);
    int idx = static_cast<int>(out.verts.size());
    // The ends lie on opposite sides by more than eps, so t stays between 0 and 1: distances -1
    // and 3 give 0.25.
    out.verts.push_back(in.verts[lo] + t * (in.verts[hi] - in.verts[lo]));
    hits.push_back({lo, hi, idx});
    cap.push_back(idx);
    return idx;
  };

  for (const Cell::Face& f : in.faces) {
    Cell::Face nf;
    nf.plane = f.plane;
    nf.tag = f.tag;
    const size_t n = f.loop.size();
    for (size_t k = 0; k < n; ++k) {
      int a = f.loop[k], b = f.loop[(k + 1) % n];
      double da = dist[a], db = dist[b];
      // Adding the kept corner before the crossing preserves the winding. A square with distances
      // -1, -1, 1, 1 becomes corner 0, corner 1, then the crossings on edges 1-2 and 3-0.
      if (da <= eps) nf.loop.push_back(remap[a]);
      if ((da < -eps && db > eps) || (da > eps && db < -eps)) nf.loop.push_back(crossing(a, b));
    }
    if (nf.loop.size() >= 3) out.faces.push_back(std::move(nf));
  }

  if (cap.size() >= 3) {
    glm::dvec3 c(0.0);
    for (int i : cap) c += out.verts[i];
    c /= static_cast<double>(cap.size());
    glm::dvec3 u, v;
    Basis(plane.n, u, v);
    order.clear();
    for (int i : cap) {
      glm::dvec3 r = out.verts[i] - c;
      order.push_back({std::atan2(glm::dot(r, v), glm::dot(r, u)), i});
    }
    // Rising angle in the u, v basis runs counter-clockwise around plane.n, as a face loop must.
    std::sort(order.begin(), order.end());
    Cell::Face capFace;
    capFace.plane = plane;
    capFace.tag = tag;
    for (auto& o : order) capFace.loop.push_back(o.second);
    out.faces.push_back(std::move(capFace));
  }
  return out.faces.size() >= 4 ? ClipResult::Clipped : ClipResult::Empty;
}

Cell BoxCell(const glm::dvec3& lo, const glm::dvec3& hi) {
  Cell c;
  // Bits 0, 1 and 2 of the index select hi for x, y and z, so corner 5 is (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i)
    c.verts.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  auto face = [&](glm::dvec3 n, double d, std::vector<int> loop) {
    c.faces.push_back({{n, d}, -1, std::move(loop)});
  };
  face({-1, 0, 0}, -lo.x, {0, 4, 6, 2});
  face({1, 0, 0}, hi.x, {1, 3, 7, 5});
  face({0, -1, 0}, -lo.y, {0, 1, 5, 4});
  face({0, 1, 0}, hi.y, {2, 6, 7, 3});
  face({0, 0, -1}, -lo.z, {0, 2, 3, 1});
  face({0, 0, 1}, hi.z, {4, 5, 7, 6});
  return c;
}

void Weld(Cell& c, double tol) {
  const size_t nv = c.verts.size();
  std::vector<int> rep(nv);
  const double tol2 = tol * tol;
  for (size_t i = 0; i < nv; ++i) {
    rep[i] = static_cast<int>(i);
    for (size_t j = 0; j < i; ++j) {
      // Only representatives are compared, so merging does not chain: points at 0, 0.8 and 1.6 tol
      // leave the first and third.
      if (rep[j] != static_cast<int>(j)) continue;
      glm::dvec3 d = c.verts[i] - c.verts[j];
      if (glm::dot(d, d) <= tol2) {
        rep[i] = static_cast<int>(j);
        break;
      }
    }
  }
  std::vector<Cell::Face> faces;
  faces.reserve(c.faces.size());
  for (Cell::Face& f : c.faces) {
    std::vector<int> loop;
    for (int i : f.loop) {
      int r = rep[i];
      if (loop.empty() || loop.back() != r) loop.push_back(r);
    }
    while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    if (loop.size() < 3) continue;
    glm::dvec3 area(0.0);
    for (size_t k = 1; k + 1 < loop.size(); ++k)
      area += glm::cross(c.verts[loop[k]] - c.verts[loop[0]], c.verts[loop[k + 1]] - c.verts[loop[0]]);
    // The fan sum is twice the area along the normal, so this also drops loops that turned against
    // their plane.
    if (glm::dot(area, f.plane.n) <= tol2) continue;
    f.loop = std::move(loop);
    faces.push_back(std::move(f));
  }
  std::vector<int> used(nv, -1);
  std::vector<glm::dvec3> verts;
  for (Cell::Face& f : faces)
    for (int& i : f.loop) {
      if (used[i] < 0) {
        used[i] = static_cast<int>(verts.size());
        verts.push_back(c.verts[i]);
      }
      i = used[i];
    }
  c.verts = std::move(verts);
  c.faces = std::move(faces);
}

MassProps ComputeMass(const Cell& c) {
  MassProps m;
  if (c.verts.empty()) return m;
  glm::dvec3 ref(0.0);
  for (const glm::dvec3& v : c.verts) ref += v;
  ref /= static_cast<double>(c.verts.size());
  glm::dvec3 moment(0.0);
  for (const Cell::Face& f : c.faces) {
    const glm::dvec3& a = c.verts[f.loop[0]];
    for (size_t k = 1; k + 1 < f.loop.size(); ++k) {
      const glm::dvec3& b = c.verts[f.loop[k]];
      const glm::dvec3& d = c.verts[f.loop[k + 1]];
      // Signed tetrahedron from ref to one fan triangle, positive for outward winding. A unit cube
      // gives twelve of 1/12 each.
      double vol = glm::dot(a - ref, glm::cross(b - ref, d - ref)) / 6.0;
      m.volume += vol;
      moment += vol * (ref + a + b + d) * 0.25;
    }
  }
  m.centroid = m.volume > 0.0 ? moment / m.volume : ref;
  return m;
}

}  // namespace qorm::fracture::detail
