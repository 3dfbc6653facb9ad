#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/detail/World.h"
#include "engine/time/Time.h"

namespace qorm {

using namespace detail;

// ---- ConvexHull / MeshCollider ----------------------------------------------------------------

ConvexHull::~ConvexHull() = default;

namespace {
// The `limit` most spread-out points: farthest-point picking from the most extreme one.
std::vector<glm::vec3> SpreadPoints(std::span<const glm::vec3> pts, int limit) {
  std::vector<glm::vec3> out;
  if (pts.empty()) return out;
  glm::vec3 centre(0);
  for (const auto& p : pts) centre += p;
  centre /= static_cast<float>(pts.size());
  std::vector<float> nearest(pts.size(), std::numeric_limits<float>::infinity());
  size_t pick = 0;
  float far = -1;
  for (size_t i = 0; i < pts.size(); ++i) {
    const float d = glm::dot(pts[i] - centre, pts[i] - centre);
    if (d > far) far = d, pick = i;
  }
  while (static_cast<int>(out.size()) < limit) {
    out.push_back(pts[pick]);
    float best = -1;
    size_t next = pick;
    for (size_t i = 0; i < pts.size(); ++i) {
      nearest[i] = std::min(nearest[i], glm::dot(pts[i] - pts[pick], pts[i] - pts[pick]));
      if (nearest[i] > best) best = nearest[i], next = i;
    }
    if (best <= 0) break;
    pick = next;
  }
  return out;
}

float HullVolume(const std::vector<glm::vec3>& pts) {
  // Volume of the AABB scaled by the share a random convex blob typically fills.
  if (pts.empty()) return 0;
  glm::vec3 mn = pts[0], mx = pts[0];
  for (const auto& p : pts) mn = glm::min(mn, p), mx = glm::max(mx, p);
  const glm::vec3 e = mx - mn;
  return e.x * e.y * e.z * 0.5f;
}
}  // namespace

std::shared_ptr<const ConvexHull> ConvexHull::Create(std::span<const glm::vec3> points, int vertexLimit) {
  std::shared_ptr<ConvexHull> h(new ConvexHull());
  if (vertexLimit > 0 && static_cast<int>(points.size()) > vertexLimit)
    h->points_ = SpreadPoints(points, vertexLimit);
  else
    h->points_.assign(points.begin(), points.end());
  h->data_ = std::make_unique<HullData>();
  h->data_->points.reserve(static_cast<int>(h->points_.size()));
  for (const auto& p : h->points_) h->data_->points.push_back(ToBt(p));
  h->data_->volume = HullVolume(h->points_);
  return h;
}

std::shared_ptr<const ConvexHull> ConvexHull::Reduced(int limit) const {
  if (limit <= 0 || static_cast<int>(points_.size()) <= limit) return nullptr;
  if (!reduced_ || reducedLimit_ != limit) {
    reduced_ = Create(points_, limit);
    reducedLimit_ = limit;
  }
  return reduced_;
}

void MeshCollider::SetHull(std::shared_ptr<const ConvexHull> hull) {
  hull_ = std::move(hull);
  Touch();
}

namespace detail {
HullShape::HullShape(const btAlignedObjectArray<btVector3>& points, const btVector3& scale, float margin) {
  setUserIndex(kHullShapeMark);
  std::vector<float> coords;
  coords.reserve(static_cast<size_t>(points.size()) * 3);
  for (int i = 0; i < points.size(); ++i) {
    const btVector3 p = points[i] * scale;
    coords.insert(coords.end(), {p.x(), p.y(), p.z()});
  }
  // Each face moves in by the margin, by at most half the distance from the centre to the nearest
  // face; the margin then is what the hull actually shrank.
  btConvexHullComputer shrunk;
  const btScalar by = margin > 0 ? shrunk.compute(coords.data(), 3 * sizeof(float), points.size(), margin, 0.5f) : 0;
  if (by > 0 && shrunk.vertices.size() >= 4) {
    margin = by;
    if (shrunk.vertices.size() <= 2 * points.size()) {
      core = shrunk.vertices;
    } else {
      // Corners where many faces meet split as the faces move in. GJK's cost grows with the
      // points: past twice the hull's, keep as many as it had, the most spread out (they lie inside
      // the shape, so it can only get a little smaller).
      std::vector<glm::vec3> all;
      for (int i = 0; i < shrunk.vertices.size(); ++i) all.push_back(ToGlm(shrunk.vertices[i]));
      for (const glm::vec3& p : SpreadPoints(all, points.size())) core.push_back(ToBt(p));
    }
  } else {  // flat or degenerate: as given
    core.resize(points.size());
    for (int i = 0; i < points.size(); ++i) core[i] = points[i] * scale;
  }
  setMargin(margin);
  setPoints(&core[0], core.size(), true);
  btVector3 sum(0, 0, 0);
  for (int i = 0; i < core.size(); ++i) sum += core[i];
  inner = core.size() > 0 ? sum / static_cast<btScalar>(core.size()) : sum;
  for (int i = 0; i < core.size(); ++i) reach = std::max(reach, (core[i] - inner).length());
}
}  // namespace detail

std::shared_ptr<void> MeshCollider::MakeShape(const glm::vec3& scale) const {
  if (!hull_ || hull_->points().empty()) {
    Log::Warning("MeshCollider: no hull on '", gameObject() ? gameObject()->name : "?", "'");
    return nullptr;
  }
  const ConvexHull* h = hull_.get();
  int limit = 0;
  float margin = 0.04f;
  if (PhysicsWorld* w = gameObject() ? PhysicsWorld::Of(gameObject()->scene()) : nullptr) {
    limit = w->hullVertexLimit();
    margin = w->hullMargin();
  }
  if (auto reduced = hull_->Reduced(limit)) h = reduced.get();  // cached inside hull_, outlives us
  // Points stay in the shared hull; copies of a piece at the same scale share one shape.
  const HullData& data = h->data();
  for (auto& cached : data.shapes)
    if (cached.scale == scale && cached.margin == margin)
      if (auto shape = cached.shape.lock()) return shape;
  auto shape = std::make_shared<HullShape>(data.points, ToBt(scale), margin);
  std::erase_if(data.shapes, [](const HullData::CachedShape& c) { return c.shape.expired(); });
  data.shapes.push_back({scale, margin, shape});
  return shape;
}

float MeshCollider::Volume(const glm::vec3& scale) const {
  if (!hull_) return 0;
  const glm::vec3 a = glm::abs(scale);
  return hull_->data().volume * a.x * a.y * a.z;
}

}  // namespace qorm
