#include "game/structure/fracture/Fracture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/core/Pcg32.h"
#include "game/structure/fracture/ConvexCell.h"

namespace qorm::fracture {

using detail::Cell;
using detail::ClipResult;
using detail::DPlane;

namespace {

constexpr double kClipEps = 1e-9;

// Our own generator, so the output depends on the seed alone, not on a library's distributions
// or on the game's shared random stream.
using Rng = Pcg32;

double MetricDist2(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& w) {
  glm::dvec3 d = a - b;
  return glm::dot(d * d, w);
}

struct SiteField {
  const Shape& shape;
  std::vector<DPlane> planes;
  glm::dvec3 lo, hi, size;
  double scale = 1.0;   // cube root of the volume
  double margin = 0.0;  // sites keep this far from the faces
  glm::dvec3 w{1.0};    // diagonal distance metric: stretches or flattens the cells

  explicit SiteField(const Shape& s) : shape(s) {
    for (const Plane& p : s.planes) planes.push_back({glm::dvec3(p.normal), p.offset});
    lo = glm::dvec3(s.boundsMin);
    hi = glm::dvec3(s.boundsMax);
    size = hi - lo;
    scale = std::cbrt(static_cast<double>(s.volume));
    margin = 0.04 * std::min(size.x, std::min(size.y, size.z));
  }
  bool Inside(const glm::dvec3& p, double m) const {
    for (const DPlane& pl : planes)
      if (glm::dot(pl.n, p) - pl.d > -m) return false;
    return true;
  }
  glm::dvec3 Sample(Rng& rng) const {
    for (int i = 0; i < 200; ++i) {
      glm::dvec3 p = lo + size * glm::dvec3(rng.Uniform(), rng.Uniform(), rng.Uniform());
      if (Inside(p, margin)) return p;
    }
    return glm::dvec3(shape.centroid);
  }
  // Mitchell's best candidate: the farthest (in the metric) of a few uniform draws.
  glm::dvec3 BestCandidate(Rng& rng, const std::vector<glm::dvec3>& sites, int candidates) const {
    glm::dvec3 best = Sample(rng);
    if (sites.empty()) return best;
    double bestD = -1.0;
    for (int c = 0; c < candidates; ++c) {
      glm::dvec3 p = c == 0 ? best : Sample(rng);
      double d = 1e300;
      for (const glm::dvec3& s : sites) d = std::min(d, MetricDist2(p, s, w));
      if (d > bestD) {
        bestD = d;
        best = p;
      }
    }
    return best;
  }
};

// Axes sorted by extent, ties broken towards Y, then X, then Z.
int LongestAxis(const glm::dvec3& s) {
  int a = 1;
  for (int i : {0, 2})
    if (s[i] > s[a] * 1.0001) a = i;
  return a;
}
int ShortestAxis(const glm::dvec3& s) {
  int a = 1;
  for (int i : {0, 2})
    if (s[i] < s[a] * 0.9999) a = i;
  return a;
}
double MiddleExtent(const glm::dvec3& s) {
  double v[3] = {s.x, s.y, s.z};
  std::sort(v, v + 3);
  return v[1];
}

glm::dvec3 ImpactPoint(const SiteField& f, Rng& rng, const FractureOptions& o) {
  if (o.hasImpactPoint) return glm::dvec3(o.impactPoint);
  // A point on a random face, so the damage starts at the surface.
  glm::dvec3 q = f.Sample(rng);
  const DPlane& pl = f.planes[rng.Below(static_cast<int>(f.planes.size()))];
  glm::dvec3 p = q - (glm::dot(pl.n, q) - pl.d + f.margin) * pl.n;
  return f.Inside(p, 0.0) ? p : q;
}

std::vector<glm::dvec3> RockSites(SiteField& f, Rng& rng, int n, const FractureOptions& o) {
  std::vector<glm::dvec3> sites;
  glm::dvec3 impact = ImpactPoint(f, rng, o);
  // A tight cluster at the impact gives small shards there; the rest spread out into big chunks.
  int cluster = std::max(2, n / 3);
  double radius = 0.3 * f.scale;
  for (int i = 0; i < cluster; ++i) {
    glm::dvec3 best = f.BestCandidate(rng, sites, 6);
    double bestD = -1.0;
    for (int c = 0; c < 24; ++c) {
      glm::dvec3 p = impact + rng.InBall() * radius;
      if (!f.Inside(p, f.margin)) continue;
      double d = 1e300;
      for (const glm::dvec3& s : sites) d = std::min(d, MetricDist2(p, s, f.w));
      if (d > bestD) {
        bestD = d;
        best = p;
      }
      if (c >= 4 && bestD > 0.0) break;
    }
    sites.push_back(best);
  }
  while (static_cast<int>(sites.size()) < n) sites.push_back(f.BestCandidate(rng, sites, 12));
  return sites;
}

std::vector<glm::dvec3> SpreadSites(SiteField& f, Rng& rng, int n) {
  std::vector<glm::dvec3> sites;
  while (static_cast<int>(sites.size()) < n) sites.push_back(f.BestCandidate(rng, sites, 10));
  return sites;
}

DPlane Bisector(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& w) {
  // Written so that Bisector(b, a) is the exact negation of Bisector(a, b): neighbours share faces.
  glm::dvec3 n = w * (b - a);
  double d = 0.5 * (glm::dot(b, w * b) - glm::dot(a, w * a));
  double len = glm::length(n);
  if (len < 1e-300) return {glm::dvec3(0, 1, 0), 1e300};
  return {n / len, d / len};
}

Cell ShapeCell(const SiteField& f) {
  constexpr double kFar = 64.0;
  Cell cell = detail::BoxCell(glm::dvec3(-kFar), glm::dvec3(kFar)), tmp;
  for (size_t i = 0; i < f.planes.size(); ++i)
    if (detail::Clip(cell, f.planes[i], static_cast<int>(i), tmp, kClipEps) == ClipResult::Clipped)
      std::swap(cell, tmp);
  detail::Weld(cell, 1e-9);
  return cell;
}

void ComputeCells(const Cell& shapeCell, const std::vector<glm::dvec3>& sites, const glm::dvec3& w,
                  std::vector<Cell>& cells) {
  const size_t n = sites.size();
  cells.assign(n, Cell{});
  std::vector<std::pair<double, int>> order;
  Cell tmp;
  for (size_t i = 0; i < n; ++i) {
    order.clear();
    for (size_t j = 0; j < n; ++j)
      if (j != i) order.push_back({MetricDist2(sites[i], sites[j], w), static_cast<int>(j)});
    std::sort(order.begin(), order.end());
    Cell cell = shapeCell;
    auto reach = [&] {
      double r = 0.0;
      for (const glm::dvec3& v : cell.verts) r = std::max(r, MetricDist2(v, sites[i], w));
      return r;
    };
    double r2 = reach();
    bool empty = false;
    for (auto& [d2, j] : order) {
      if (d2 >= 4.0 * r2) break;  // this site and every farther one cannot reach the cell
      ClipResult res = detail::Clip(cell, Bisector(sites[i], sites[j], w), -2 - j, tmp, kClipEps);
      if (res == ClipResult::Empty) {
        empty = true;
        break;
      }
      if (res == ClipResult::Clipped) {
        std::swap(cell, tmp);
        r2 = reach();
      }
    }
    if (!empty) {
      detail::Weld(cell, 1e-9);
      cells[i] = std::move(cell);
    }
  }
}

// Folds pieces below minVolume into a neighbour when the two together are still convex: the
// union is convex exactly when the shape cut by both pieces' fracture planes, less the one they
// share, holds no more than the two of them.
void MergeSlivers(const Cell& shapeCell, std::vector<Cell>& cells, double minVolume, double shapeVolume,
                  int minCount) {
  std::vector<double> vol;
  for (const Cell& c : cells) vol.push_back(c.Empty() ? 0.0 : detail::ComputeMass(c).volume);
  std::vector<char> stuck(cells.size(), 0);
  auto shares = [](const Cell& a, const Cell& b, DPlane& shared) {
    for (const Cell::Face& fa : a.faces) {
      if (fa.tag >= 0) continue;
      for (const Cell::Face& fb : b.faces)
        if (fb.tag < 0 && fa.plane.n == -fb.plane.n && fa.plane.d == -fb.plane.d) {
          shared = fa.plane;
          return true;
        }
    }
    return false;
  };
  while (static_cast<int>(cells.size()) > minCount) {
    int t = -1;
    for (size_t i = 0; i < cells.size(); ++i)
      if (!stuck[i] && vol[i] < minVolume && (t < 0 || vol[i] < vol[t])) t = static_cast<int>(i);
    if (t < 0) break;
    bool merged = false;
    for (size_t j = 0; j < cells.size() && !merged; ++j) {
      DPlane shared;
      if (static_cast<int>(j) == t || cells[j].Empty() || !shares(cells[t], cells[j], shared)) continue;
      Cell h = shapeCell, tmp;
      bool empty = false;
      for (const Cell* c : {&cells[t], &cells[j]}) {
        for (const Cell::Face& f : c->faces) {
          if (f.tag >= 0 || (f.plane.n == shared.n && f.plane.d == shared.d) ||
              (f.plane.n == -shared.n && f.plane.d == -shared.d))
            continue;
          ClipResult r = detail::Clip(h, f.plane, f.tag, tmp, kClipEps);
          if (r == ClipResult::Clipped) std::swap(h, tmp);
          empty |= r == ClipResult::Empty;
        }
      }
      if (empty) continue;
      double hv = detail::ComputeMass(h).volume;
      if (std::abs(hv - vol[t] - vol[j]) > 1e-9 * shapeVolume) continue;
      detail::Weld(h, 1e-9);
      cells[j] = std::move(h);
      vol[j] = hv;
      merged = true;
    }
    if (merged) {
      cells.erase(cells.begin() + t);
      vol.erase(vol.begin() + t);
      stuck.erase(stuck.begin() + t);
    } else {
      stuck[t] = 1;
    }
  }
}

// Glass: a fan of cuts through the impact point around the pane's normal gives wedges, and a
// slanted cut or two across each wedge breaks it into sharp shards. Every cut is a plane shared
// (negated) by the pieces on its two sides, so the pieces stay convex and fill the block.
void ShardCells(const Cell& shapeCell, const SiteField& f, Rng& rng, int n, const FractureOptions& o,
                double minVolume, std::vector<Cell>& cells) {
  cells.clear();
  glm::dvec3 hit = ImpactPoint(f, rng, o);
  if (!f.Inside(hit, 0.0)) hit = glm::dvec3(f.shape.centroid);
  // The fan's centre sits inside, towards the hit, so no wedge points out of the block.
  const glm::dvec3 impact = glm::mix(glm::dvec3(f.shape.centroid), hit, 0.6);
  int thin = ShortestAxis(f.size);
  glm::dvec3 axis(0.0);
  axis[thin] = 1.0;
  if (f.size[thin] >= 0.5 * MiddleExtent(f.size)) {
    // A thick block cracks around the direction of the blow: the normal of the face that was hit.
    double best = -1e300;
    for (const DPlane& pl : f.planes) {
      double dd = glm::dot(pl.n, hit) - pl.d;
      if (dd > best) {
        best = dd;
        axis = pl.n;
      }
    }
  }
  glm::dvec3 h = std::abs(axis.x) < 0.6 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 1, 0);
  glm::dvec3 u = glm::normalize(glm::cross(h, axis)), v = glm::cross(axis, u);
  auto dirAt = [&](double t) { return std::cos(t) * u + std::sin(t) * v; };
  auto clipTo = [&](Cell& c, const DPlane& pl, int tag) {
    Cell tmp;
    ClipResult r = detail::Clip(c, pl, tag, tmp, kClipEps);
    if (r == ClipResult::Clipped) std::swap(c, tmp);
    if (r == ClipResult::Empty) c = Cell{};
  };
  // Radial plane at angle t; inside = the side towards larger angles when `forward`.
  auto radial = [&](double t, bool forward) {
    glm::dvec3 perp = dirAt(t + 0.5 * std::numbers::pi);
    glm::dvec3 nrm = forward ? -perp : perp;
    return DPlane{nrm, glm::dot(nrm, impact)};
  };

  const double twoPi = 2.0 * std::numbers::pi;
  const int sectors = std::clamp((n * 3 + 2) / 5, 4, 10);
  std::vector<double> angles;
  auto sectorCell = [&](size_t k) {
    // The closing plane of the last wedge is built from the first angle itself (not plus 2 pi),
    // so neighbouring wedges share exactly negated planes.
    size_t k1 = (k + 1) % angles.size();
    Cell c = shapeCell;
    clipTo(c, radial(angles[k], true), -2 - static_cast<int>(k));
    if (!c.Empty()) clipTo(c, radial(angles[k1], false), -2 - static_cast<int>(k1));
    return c;
  };
  auto volumeOf = [](const Cell& c) { return c.Empty() ? 0.0 : detail::ComputeMass(c).volume; };
  std::vector<Cell> wedges;
  for (int draw = 0; draw < 6; ++draw) {
    angles.clear();
    const double start = rng.Uniform() * twoPi, step = twoPi / sectors;
    for (int k = 0; k < sectors; ++k) angles.push_back(start + step * (k + (rng.Uniform() - 0.5) * 0.6));
    // Merge sliver wedges into a neighbour while the merged wedge stays convex (under 180 degrees).
    for (int pass = 0; pass < sectors; ++pass) {
      wedges.clear();
      for (size_t k = 0; k < angles.size(); ++k) wedges.push_back(sectorCell(k));
      int merge = -1;
      for (size_t k = 0; k < wedges.size() && merge < 0; ++k) {
        double a0 = angles[k], a2 = k + 2 < angles.size() ? angles[k + 2] : angles[(k + 2) % angles.size()] + twoPi;
        if (volumeOf(wedges[k]) < minVolume && angles.size() > 3 && a2 - a0 < 0.95 * std::numbers::pi)
          merge = static_cast<int>((k + 1) % angles.size());
      }
      if (merge < 0) break;
      angles.erase(angles.begin() + merge);
    }
    wedges.clear();
    for (size_t k = 0; k < angles.size(); ++k) wedges.push_back(sectorCell(k));
    // A sliver that cannot merge convexly: turn the whole fan and try again.
    bool sliver = false;
    for (const Cell& w : wedges) sliver |= volumeOf(w) < minVolume;
    if (!sliver) break;
  }

  // Spread the remaining pieces over the wedges, the biggest wedges first.
  std::vector<std::pair<double, int>> bySize;
  for (size_t k = 0; k < wedges.size(); ++k)
    bySize.push_back({-volumeOf(wedges[k]), static_cast<int>(k)});
  std::sort(bySize.begin(), bySize.end());
  std::vector<int> count(wedges.size(), 1);
  for (int extra = n - static_cast<int>(wedges.size()), i = 0; extra > 0 && !bySize.empty(); --extra, ++i)
    ++count[bySize[i % bySize.size()].second];

  int cutTag = -1000;
  for (size_t k = 0; k < wedges.size(); ++k) {
    Cell rest = wedges[k];
    if (rest.Empty()) continue;
    double a0 = angles[k], a1 = k + 1 < angles.size() ? angles[k + 1] : angles[0] + twoPi;
    glm::dvec3 mid = dirAt(0.5 * (a0 + a1)), side = dirAt(0.5 * (a0 + a1) + 0.5 * std::numbers::pi);
    double reach = 0.0;
    for (const glm::dvec3& p : rest.verts) reach = std::max(reach, glm::dot(mid, p - impact));
    for (int m = 1; m < count[k]; ++m) {
      double r = reach * (m - 0.3 + 0.6 * rng.Uniform()) / count[k];
      glm::dvec3 nrm = glm::normalize(mid + (rng.Uniform() - 0.5) * 1.2 * side + (rng.Uniform() - 0.5) * 0.3 * axis);
      DPlane cut{nrm, glm::dot(nrm, impact + mid * r)};
      Cell near = rest, far = rest;
      clipTo(near, cut, cutTag);
      clipTo(far, {-cut.n, -cut.d}, cutTag);
      --cutTag;
      // A cut that would leave a sliver is skipped: its two sides stay one piece.
      if (near.Empty() || far.Empty() || detail::ComputeMass(near).volume < minVolume ||
          detail::ComputeMass(far).volume < minVolume)
        continue;
      detail::Weld(near, 1e-9);
      cells.push_back(std::move(near));
      rest = std::move(far);
    }
    detail::Weld(rest, 1e-9);
    cells.push_back(std::move(rest));
  }
  // Too few pieces (skipped cuts, narrow wedges, merged slivers): crack the biggest one again
  // across the pane.
  MergeSlivers(shapeCell, cells, minVolume, f.shape.volume, 2);
  for (int tries = 0; static_cast<int>(cells.size()) < n && tries < 3 * n; ++tries) {
    size_t big = 0;
    double bigVol = -1.0;
    glm::dvec3 centre(0.0);
    for (size_t i = 0; i < cells.size(); ++i) {
      detail::MassProps m = detail::ComputeMass(cells[i]);
      if (m.volume > bigVol) {
        bigVol = m.volume;
        big = i;
        centre = m.centroid;
      }
    }
    if (bigVol < 2.0 * minVolume) break;
    glm::dvec3 nrm = dirAt(rng.Uniform() * twoPi);
    DPlane cut{nrm, glm::dot(nrm, centre + nrm * ((rng.Uniform() - 0.5) * 0.2 * f.scale))};
    Cell near = cells[big], far = cells[big];
    clipTo(near, cut, cutTag);
    clipTo(far, {-cut.n, -cut.d}, cutTag);
    --cutTag;
    if (near.Empty() || far.Empty() || detail::ComputeMass(near).volume < minVolume ||
        detail::ComputeMass(far).volume < minVolume)
      continue;
    detail::Weld(near, 1e-9);
    detail::Weld(far, 1e-9);
    cells[big] = std::move(near);
    cells.push_back(std::move(far));
  }
}

// Farthest-point thinning: keeps the corners that span the hull best.
std::vector<glm::vec3> ThinHull(const std::vector<glm::vec3>& pts, int maxPoints) {
  if (maxPoints <= 0 || static_cast<int>(pts.size()) <= maxPoints) return pts;
  maxPoints = std::max(4, maxPoints);
  std::vector<float> minD(pts.size(), 3.4e38f);
  std::vector<char> taken(pts.size(), 0);
  std::vector<glm::vec3> out;
  size_t next = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (glm::dot(pts[i], pts[i]) > glm::dot(pts[next], pts[next])) next = i;
  while (static_cast<int>(out.size()) < maxPoints) {
    taken[next] = 1;
    out.push_back(pts[next]);
    size_t best = next;
    float bestD = -1.f;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (taken[i]) continue;
      glm::vec3 d = pts[i] - pts[next];
      minD[i] = std::min(minD[i], glm::dot(d, d));
      if (minD[i] > bestD) {
        bestD = minD[i];
        best = i;
      }
    }
    if (best == next) break;
    next = best;
  }
  return out;
}

Piece BuildPiece(const Shape& shape, const Cell& cell, const FractureOptions& o) {
  Piece piece;
  detail::MassProps m = detail::ComputeMass(cell);
  const glm::dvec3 c = m.centroid;
  piece.centroid = glm::vec3(c);
  piece.volume = static_cast<float>(m.volume);
  piece.mesh.outer.materialSlot = 0;
  piece.mesh.inner.materialSlot = o.twoMaterial ? 1 : 0;

  for (const glm::dvec3& v : cell.verts) {
    glm::vec3 p(v - c);
    bool dup = false;
    for (const glm::vec3& q : piece.hullPoints) {
      glm::vec3 d = p - q;
      if (glm::dot(d, d) < 1e-12f) {
        dup = true;
        break;
      }
    }
    if (!dup) piece.hullPoints.push_back(p);
  }
  piece.boundsMin = piece.boundsMax = piece.hullPoints.front();
  for (const glm::vec3& p : piece.hullPoints) {
    piece.boundsMin = glm::min(piece.boundsMin, p);
    piece.boundsMax = glm::max(piece.boundsMax, p);
  }
  piece.hullPoints = ThinHull(piece.hullPoints, o.maxHullPoints);

  PieceMesh& mesh = piece.mesh;
  for (const Cell::Face& f : cell.faces) {
    const bool outer = f.tag >= 0;
    // Outer faces reuse the block's own normal so lighting and uvs match the unbroken block.
    const glm::vec3 n = outer ? shape.planes[f.tag].normal : glm::vec3(f.plane.n);
    PieceFace face;
    face.shapePlane = outer ? f.tag : -1;
    face.plane.normal = glm::vec3(f.plane.n);
    face.plane.offset = static_cast<float>(f.plane.d - glm::dot(f.plane.n, c));
    face.firstVertex = static_cast<uint32_t>(mesh.positions.size());
    face.vertexCount = static_cast<uint32_t>(f.loop.size());
    for (int i : f.loop) {
      glm::vec3 blockPos(cell.verts[i]);
      mesh.positions.emplace_back(cell.verts[i] - c);
      mesh.normals.push_back(n);
      mesh.uvs.push_back(outer ? BoxProjectUV(blockPos, n) : PlanarProjectUV(blockPos, n));
    }
    std::vector<uint32_t>& idx = outer ? mesh.outer.indices : mesh.inner.indices;
    for (uint32_t k = 1; k + 1 < face.vertexCount; ++k) {
      idx.push_back(face.firstVertex);
      idx.push_back(face.firstVertex + k);
      idx.push_back(face.firstVertex + k + 1);
    }
    piece.faces.push_back(face);
  }
  return piece;
}

}  // namespace

const char* FractureStyleName(FractureStyle style) {
  switch (style) {
    case FractureStyle::Rock: return "Rock";
    case FractureStyle::Shards: return "Shards";
    case FractureStyle::Splinters: return "Splinters";
    case FractureStyle::Plates: return "Plates";
  }
  return "?";
}

FracturedModel Fracture(const Shape& shape, uint32_t seed, int pieceCount, const FractureOptions& options) {
  FracturedModel model;
  model.shapeName = shape.name;
  model.shapeKind = shape.kind;
  model.style = options.style;
  model.seed = seed;
  model.materialSlots = options.twoMaterial ? 2 : 1;
  model.volume = shape.volume;
  if (!shape.Valid()) {
    Log::Error("Fracture skipped: shape '", shape.name, "' has no volume");
    return model;
  }
  if (pieceCount < kMinPieces || pieceCount > kMaxPieces) {
    Log::Warning("Fracture piece count ", pieceCount, " clamped to ", kMinPieces, "..", kMaxPieces);
    pieceCount = std::clamp(pieceCount, kMinPieces, kMaxPieces);
  }

  Rng rng(seed);
  SiteField field(shape);
  const int grain = options.grainAxis >= 0 && options.grainAxis < 3 ? options.grainAxis : -1;
  std::vector<glm::dvec3> sites;
  switch (options.style) {
    case FractureStyle::Rock:
      sites = RockSites(field, rng, pieceCount, options);
      break;
    case FractureStyle::Shards:
      break;
    case FractureStyle::Splinters: {
      // Distances along the grain count for little, so cells grow long along it.
      field.w[grain >= 0 ? grain : LongestAxis(field.size)] = 0.07;
      sites = SpreadSites(field, rng, pieceCount);
      break;
    }
    case FractureStyle::Plates: {
      int axis = grain >= 0 ? grain : ShortestAxis(field.size);
      // A thin block tears through its thickness; a thick one splits into stacked plates.
      bool flat = field.size[axis] < 0.5 * MiddleExtent(field.size);
      field.w[axis] = flat ? 0.1 : 5.0;
      sites = SpreadSites(field, rng, std::max(kMinPieces, (pieceCount * 2 + 1) / 3));
      break;
    }
  }

  const Cell shapeCell = ShapeCell(field);
  const double minVolume = std::max(0.0, static_cast<double>(options.minPieceVolumeFraction)) * shape.volume;
  std::vector<Cell> cells;
  std::vector<double> volumes;
  for (int attempt = 0; options.style != FractureStyle::Shards; ++attempt) {
    ComputeCells(shapeCell, sites, field.w, cells);
    std::vector<int> tiny;
    volumes.assign(cells.size(), 0.0);
    for (size_t i = 0; i < cells.size(); ++i) {
      volumes[i] = cells[i].Empty() ? 0.0 : detail::ComputeMass(cells[i]).volume;
      if (volumes[i] < minVolume) tiny.push_back(static_cast<int>(i));
    }
    if (tiny.empty() || attempt >= 8) break;
    if (attempt < 4) {
      // Move the sliver's site somewhere roomier.
      for (int i : tiny) {
        std::vector<glm::dvec3> others;
        for (size_t j = 0; j < sites.size(); ++j)
          if (static_cast<int>(j) != i) others.push_back(sites[j]);
        sites[i] = field.BestCandidate(rng, others, 8);
      }
    } else {
      // Dropping a site lets its neighbours take its space, so the block stays filled.
      if (static_cast<int>(sites.size() - tiny.size()) < kMinPieces) break;
      for (auto it = tiny.rbegin(); it != tiny.rend(); ++it) sites.erase(sites.begin() + *it);
    }
  }

  if (options.style == FractureStyle::Shards) {
    // Skipped sliver cuts can leave too few pieces: try another impact a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
      ShardCells(shapeCell, field, rng, pieceCount, options, minVolume, cells);
      if (static_cast<int>(cells.size()) >= kMinPieces) break;
    }
  }
  MergeSlivers(shapeCell, cells, minVolume, shape.volume, kMinPieces);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].Empty() || detail::ComputeMass(cells[i]).volume <= 0.0) continue;
    model.pieces.push_back(BuildPiece(shape, cells[i], options));
  }
  return model;
}

const ShapeTemplates* TemplateSet::Find(const std::string& shapeName) const {
  for (const ShapeTemplates& s : shapes)
    if (s.shapeName == shapeName) return &s;
  return nullptr;
}

TemplateSet BuildTemplateSet(const std::vector<Shape>& shapes, int variantsPerShape, uint32_t seedBase,
                             const TemplateSetOptions& options) {
  TemplateSet set;
  std::vector<FractureStyle> styles = options.styles;
  if (styles.empty()) styles.push_back(FractureStyle::Rock);
  if (variantsPerShape < 1) {
    Log::Warning("Fracture template set needs at least one variant per shape, got ", variantsPerShape);
    variantsPerShape = 1;
  }
  const int lo = std::clamp(std::min(options.minPieces, options.maxPieces), kMinPieces, kMaxPieces);
  const int hi = std::clamp(std::max(options.minPieces, options.maxPieces), kMinPieces, kMaxPieces);
  for (size_t s = 0; s < shapes.size(); ++s) {
    ShapeTemplates t;
    t.shapeName = shapes[s].name;
    t.shapeKind = shapes[s].kind;
    for (int list = 0; list < 2; ++list) {
      for (int v = 0; v < variantsPerShape; ++v) {
        uint64_t key = SplitMix(SplitMix(SplitMix(seedBase) ^ s) ^ (static_cast<uint64_t>(list) << 32 | v));
        uint32_t seed = static_cast<uint32_t>(key ^ (key >> 32));
        FractureOptions o = options.fracture;
        o.style = styles[v % styles.size()];
        o.twoMaterial = list == 0;
        int count = lo + static_cast<int>((key >> 40) % static_cast<uint64_t>(hi - lo + 1));
        FracturedModel m = Fracture(shapes[s], seed, count, o);
        set.pieceCount += static_cast<int>(m.pieces.size());
        (list == 0 ? t.twoMaterial : t.singleMaterial).push_back(std::move(m));
      }
    }
    set.shapes.push_back(std::move(t));
  }
  return set;
}

}  // namespace qorm::fracture
