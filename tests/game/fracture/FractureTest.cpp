/*
 * Checks that blocks break into convex pieces which together refill the block, and that a seed
 * gives the same result again. The standard shapes are built once and shared; the parameterised
 * suite then fractures them in four styles and at three piece counts, measuring the pieces through
 * MeshMass and sampled points. Piece geometry is stored relative to the piece's centroid, so the
 * tests add that centroid back before comparing with the block. Later tests cover uvs, hull
 * thinning, material slots, clamping, the look of the styles and the prebuilt template sets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "game/structure/fracture/Fracture.h"

namespace qorm::fracture {
namespace {

constexpr float kTol = 2e-4f;

// Built on the first call and kept for the whole run. Tests address the shapes by position: 0 is
// the cube, 1 the slab, then beam, column and wedge, as the case table below checks.
const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = StandardShapes();
  return shapes;
}

// Signed volume and first moment of a closed triangle mesh.
void MeshMass(const std::vector<glm::vec3>& pos, const std::vector<uint32_t>& idx, double& vol,
              glm::dvec3& moment) {
  // Each triangle forms a tetrahedron with the origin, and the signed parts outside the body
  // cancel, which holds only for a closed mesh. The corners (1,0,0), (0,1,0), (0,0,1) give a
  // volume of 1/6. The moment grows by that volume times the tetrahedron's centroid, a quarter of
  // the corner sum, so by 1/24 per axis. Results are added to vol and moment, so callers start
  // them at zero.
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    glm::dvec3 a(pos[idx[t]]), b(pos[idx[t + 1]]), c(pos[idx[t + 2]]);
    double v = glm::dot(a, glm::cross(b, c)) / 6.0;
    vol += v;
    moment += v * (a + b + c) * 0.25;
  }
}

// Compares the arrays bit for bit, so even 0 and -0 count as different there. Seed, style and the
// face records are left out, which means that models with different seeds differ here only if
// their geometry does.
bool Same(const FracturedModel& a, const FracturedModel& b) {
  auto eq = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  if (a.pieces.size() != b.pieces.size()) return false;
  for (size_t i = 0; i < a.pieces.size(); ++i) {
    const Piece &p = a.pieces[i], &q = b.pieces[i];
    if (std::memcmp(&p.centroid, &q.centroid, sizeof(p.centroid)) != 0 || p.volume != q.volume) return false;
    if (!eq(p.hullPoints, q.hullPoints) || !eq(p.mesh.positions, q.mesh.positions) ||
        !eq(p.mesh.normals, q.mesh.normals) || !eq(p.mesh.uvs, q.mesh.uvs) ||
        !eq(p.mesh.outer.indices, q.mesh.outer.indices) || !eq(p.mesh.inner.indices, q.mesh.inner.indices))
      return false;
  }
  return true;
}

TEST(ShapeTest, StandardShapesHaveTheirSizesAndVolumes) {
  struct Case {
    ShapeKind kind;
    glm::vec3 size;
    float volume;
    size_t faces;
  };
  // Twelve triangles of 0.5 * 0.4 * 0.4 * sin(30 degrees) = 0.04 make a base of 0.48, so the
  // volume is 0.96. The 14 faces in the table are 12 sides and two ends.
  const float column = 6.f * 0.4f * 0.4f * 0.5f * 2.f;  // 12-gon of circumradius 0.4, height 2
  const Case cases[] = {{ShapeKind::Cube, {1, 1, 1}, 1.f, 6},     {ShapeKind::Slab, {1, 0.25f, 1}, 0.25f, 6},
                        {ShapeKind::Beam, {2, 0.5f, 0.5f}, 0.5f, 6}, {ShapeKind::Column, {0, 2, 0}, column, 14},
                        {ShapeKind::Wedge, {1, 1, 1}, 0.5f, 5}};
  ASSERT_EQ(Shapes().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Shape& s = Shapes()[i];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.kind, cases[i].kind);
    EXPECT_NEAR(s.volume, cases[i].volume, 1e-5f);
    EXPECT_EQ(s.planes.size(), cases[i].faces);
    for (int a = 0; a < 3; ++a) {
      // A size of zero in the table means that the axis is not compared. The column uses it for x
      // and z, where the width depends on how the 12-gon is turned.
      if (cases[i].size[a] > 0.f) {
        EXPECT_NEAR(s.Size()[a], cases[i].size[a], 1e-5f);
      }
      EXPECT_NEAR(s.boundsMin[a] + s.boundsMax[a], 0.f, 1e-5f) << "not centred on axis " << a;
    }
    for (const glm::vec3& v : s.vertices) EXPECT_TRUE(s.Contains(v, 1e-5f));
  }
}

TEST(ShapeTest, BlockMeshIsClosedFlatAndTilesByWorldSize) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    ShapeMesh m = BuildShapeMesh(s);
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.positions.size(), m.uvs.size());
    double vol = 0;
    glm::dvec3 moment(0.0);
    MeshMass(m.positions, m.indices, vol, moment);
    EXPECT_NEAR(vol, s.volume, 1e-5);  // closed and wound outwards
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
      glm::vec3 n = m.normals[m.indices[t]];
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.f);
      EXPECT_EQ(n, m.normals[m.indices[t + 1]]);
      for (int k = 0; k < 3; ++k) {
        uint32_t i = m.indices[t + k];
        EXPECT_EQ(m.uvs[i], BoxProjectUV(m.positions[i], n));
      }
      // On axis-aligned faces one uv unit is one world unit.
      if (std::abs(std::abs(n.x) + std::abs(n.y) + std::abs(n.z) - 1.f) < 1e-6f) {
        // The absolute parts of a unit normal add up to 1 only along an axis. A slanted (0.707,
        // 0.707, 0) gives 1.414 and is skipped, as a projection can shorten lengths there.
        EXPECT_NEAR(glm::length(m.uvs[m.indices[t + 1]] - m.uvs[m.indices[t]]), glm::length(b - a), 1e-5f);
      }
    }
  }
}

TEST(ShapeTest, OpenOrEmptyPlaneSetsGiveAnInvalidShapeAndALogLine) {
  MemoryLogSink log;
  // Two parallel planes bound y between -1 and 1 but leave x and z endless.
  Shape open = MakeConvexShape("Open", ShapeKind::Custom, {{{0, 1, 0}, 1.f}, {{0, -1, 0}, 1.f}});
  EXPECT_FALSE(open.Valid());
  // The x planes ask for x <= -1 and x >= 1 at once, so no point fits.
  Shape empty = MakeConvexShape("Empty", ShapeKind::Custom,
                                {{{1, 0, 0}, -1.f}, {{-1, 0, 0}, -1.f}, {{0, 1, 0}, 1.f}, {{0, -1, 0}, 1.f}});
  EXPECT_FALSE(empty.Valid());
  EXPECT_EQ(log.Count(LogLevel::Error, "Fracture shape"), 2);
  FracturedModel m = Fracture(open, 1, 8);
  EXPECT_TRUE(m.pieces.empty());
}

// Every shape with every style and a spread of piece counts.
using FractureCase = std::tuple<int /*shape*/, FractureStyle, int /*pieces*/>;

class FractureCaseTest : public ::testing::TestWithParam<FractureCase> {};

TEST_P(FractureCaseTest, PiecesAreConvexFillTheBlockAndSitAtTheirCentroids) {
  const auto [shapeIndex, style, count] = GetParam();
  const Shape& shape = Shapes()[shapeIndex];
  FractureOptions o;
  o.style = style;
  FracturedModel model = Fracture(shape, 1234u + static_cast<uint32_t>(count), count, o);

  // The limits are fixed and do not follow the requested count: a style may return fewer pieces
  // than asked, as StylesShapeThePieces expects of plates.
  ASSERT_GE(model.pieces.size(), 6u);
  ASSERT_LE(model.pieces.size(), 16u);
  EXPECT_EQ(model.materialSlots, 2);

  double sum = 0;
  for (const Piece& p : model.pieces) {
    ASSERT_GT(p.volume, 0.f);
    sum += p.volume;
    const PieceMesh& m = p.mesh;
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.positions.size(), m.uvs.size());
    ASSERT_GE(p.hullPoints.size(), 4u);

    // Convex: every hull point and every mesh corner on the inner side of every face plane.
    for (const PieceFace& f : p.faces) {
      for (const glm::vec3& h : p.hullPoints) ASSERT_LE(f.plane.Distance(h), kTol);
      for (const glm::vec3& v : m.positions) ASSERT_LE(f.plane.Distance(v), kTol);
    }
    // Origin at the centroid: the closed mesh's own centre of mass is the origin.
    std::vector<uint32_t> all = m.outer.indices;
    // Both submeshes index the same vertex arrays, and only together do they close the surface
    // that MeshMass needs.
    all.insert(all.end(), m.inner.indices.begin(), m.inner.indices.end());
    double vol = 0;
    glm::dvec3 moment(0.0);
    MeshMass(m.positions, all, vol, moment);
    EXPECT_NEAR(vol, p.volume, 1e-4 * shape.volume);
    EXPECT_LT(glm::length(moment / vol), 1e-4);
    // Inside the block.
    for (const glm::vec3& v : m.positions) ASSERT_TRUE(shape.Contains(v + p.centroid, kTol));
    for (const glm::vec3& v : m.positions)
      for (int a = 0; a < 3; ++a) {
        ASSERT_GE(v[a], p.boundsMin[a] - 1e-6f);
        ASSERT_LE(v[a], p.boundsMax[a] + 1e-6f);
      }

    // Outer faces lie on the block's faces and carry its normal; fracture faces cut through it.
    for (const PieceFace& f : p.faces) {
      glm::vec3 centre(0.f);
      for (uint32_t k = 0; k < f.vertexCount; ++k) centre += m.positions[f.firstVertex + k] + p.centroid;
      centre /= static_cast<float>(f.vertexCount);
      if (f.IsOuter()) {
        const Plane& sp = shape.planes[f.shapePlane];
        for (uint32_t k = 0; k < f.vertexCount; ++k)
          ASSERT_NEAR(sp.Distance(m.positions[f.firstVertex + k] + p.centroid), 0.f, kTol);
        ASSERT_EQ(m.normals[f.firstVertex], sp.normal);
      } else {
        // The centre is tested and not the corners, since the corners of a cut face may lie on the
        // block's surface.
        for (const Plane& sp : shape.planes) ASSERT_LT(sp.Distance(centre), -1e-5f);
      }
    }
    // The submeshes hold exactly the triangles of their faces.
    size_t outerTris = 0, innerTris = 0;
    // A face with n corners splits into n - 2 triangles: 5 corners give 3 triangles and 9 indices.
    for (const PieceFace& f : p.faces) (f.IsOuter() ? outerTris : innerTris) += f.vertexCount - 2;
    EXPECT_EQ(m.outer.indices.size(), outerTris * 3);
    EXPECT_EQ(m.inner.indices.size(), innerTris * 3);
    EXPECT_EQ(m.outer.materialSlot, 0);
    EXPECT_EQ(m.inner.materialSlot, 1);
    for (uint32_t i : m.inner.indices) {
      bool onBlockFace = false;
      for (const Plane& sp : shape.planes)
        onBlockFace |= m.normals[i] == sp.normal && std::abs(sp.Distance(m.positions[i] + p.centroid)) < 1e-6f;
      ASSERT_FALSE(onBlockFace);
    }
  }
  EXPECT_NEAR(sum, shape.volume, 0.005 * shape.volume);

  // No overlaps and no gaps: sample points inside the block lie in exactly one piece.
  uint32_t state = 99;
  // A small fixed generator keeps the sample sequence the same from run to run. The state wraps at
  // 32 bits; the shift drops the low 8 bits and leaves 24, which a float holds exactly, so the
  // result runs from 0 up to but not including 1.
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) * (1.f / 16777216.f);
  };
  int tested = 0;
  for (int i = 0; i < 400; ++i) {
    glm::vec3 q = shape.boundsMin + shape.Size() * glm::vec3(next(), next(), next());
    // The negative tolerance drops points nearer than 0.001 to the surface, along with those
    // outside a shape that does not fill its bounds, such as the wedge, which fills half.
    if (!shape.Contains(q, -1e-3f)) continue;
    int strictly = 0, loosely = 0;
    for (const Piece& p : model.pieces) {
      float worst = -1e9f;
      for (const PieceFace& f : p.faces) worst = std::max(worst, f.plane.Distance(q - p.centroid));
      // Two thresholds allow for points on a shared face: with a worst distance of 0 in both
      // neighbours, strictly stays 0 and loosely becomes 2, so neither check fails.
      strictly += worst < -1e-4f;
      loosely += worst < 1e-4f;
    }
    ASSERT_LE(strictly, 1) << "overlap at " << q.x << " " << q.y << " " << q.z;
    ASSERT_GE(loosely, 1) << "gap at " << q.x << " " << q.y << " " << q.z;
    ++tested;
  }
  EXPECT_GT(tested, 100);
}

TEST_P(FractureCaseTest, SameSeedIsBitIdenticalAndOtherSeedsDiffer) {
  const auto [shapeIndex, style, count] = GetParam();
  FractureOptions o;
  o.style = style;
  FracturedModel a = Fracture(Shapes()[shapeIndex], 77, count, o);
  FracturedModel b = Fracture(Shapes()[shapeIndex], 77, count, o);
  FracturedModel c = Fracture(Shapes()[shapeIndex], 78, count, o);
  EXPECT_TRUE(Same(a, b));
  EXPECT_FALSE(Same(a, c));
}

// GoogleTest needs unique names made of letters, digits and underscores, so shape and style names
// must stay free of spaces and punctuation.
std::string CaseName(const ::testing::TestParamInfo<FractureCase>& info) {
  return Shapes()[std::get<0>(info.param)].name + FractureStyleName(std::get<1>(info.param)) +
         std::to_string(std::get<2>(info.param));
}

// Five shapes, four styles and three counts make 60 cases for each TEST_P above. Range leaves out
// its end, so the shape indices are 0 to 4 and a new standard shape needs a larger end.
INSTANTIATE_TEST_SUITE_P(AllShapesAndStyles, FractureCaseTest,
                         ::testing::Combine(::testing::Range(0, 5),
                                            ::testing::Values(FractureStyle::Rock, FractureStyle::Shards,
                                                              FractureStyle::Splinters, FractureStyle::Plates),
                                            ::testing::Values(6, 12, 16)),
                         CaseName);

TEST(FractureTest, OuterFacesContinueTheBlockSurfaceUvs) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    ShapeMesh block = BuildShapeMesh(shape);
    FracturedModel model = Fracture(shape, 5, 12);
    for (const Piece& p : model.pieces) {
      for (uint32_t i : p.mesh.outer.indices) {
        glm::vec3 q = p.mesh.positions[i] + p.centroid;
        // Find the block triangle holding q and interpolate its uvs there.
        bool found = false;
        for (size_t t = 0; t < block.indices.size() && !found; t += 3) {
          uint32_t ia = block.indices[t], ib = block.indices[t + 1], ic = block.indices[t + 2];
          // Exact comparison works because outer corners carry the block plane's normal unchanged,
          // as the case test checks. It also keeps a corner on a block edge from matching the
          // neighbouring face, whose uvs may differ.
          if (block.normals[ia] != p.mesh.normals[i]) continue;
          glm::vec3 a = block.positions[ia], b = block.positions[ib], c = block.positions[ic];
          glm::vec3 n = glm::cross(b - a, c - a);
          float area = glm::dot(n, n);
          // Barycentric weights: each is the triangle between q and the opposite edge as a share
          // of the whole, so the middle gives 1/3 for each corner. n is not normalised, and
          // dividing by dot(n, n) brings a weight to 1 at its own corner.
          float wa = glm::dot(glm::cross(c - b, q - b), n) / area;
          float wb = glm::dot(glm::cross(a - c, q - c), n) / area;
          float wc = 1.f - wa - wb;
          if (wa < -1e-4f || wb < -1e-4f || wc < -1e-4f) continue;
          glm::vec2 uv = wa * block.uvs[ia] + wb * block.uvs[ib] + wc * block.uvs[ic];
          EXPECT_NEAR(uv.x, p.mesh.uvs[i].x, 1e-4f);
          EXPECT_NEAR(uv.y, p.mesh.uvs[i].y, 1e-4f);
          found = true;
        }
        ASSERT_TRUE(found) << "outer corner not on the block surface";
      }
    }
  }
}

TEST(FractureTest, InnerFaceUvsFollowTheFacePlaneAtWorldScale) {
  FracturedModel model = Fracture(Shapes()[0], 9, 10);
  for (const Piece& p : model.pieces) {
    for (const PieceFace& f : p.faces) {
      if (f.IsOuter()) continue;
      for (uint32_t k = 1; k < f.vertexCount; ++k) {
        uint32_t a = f.firstVertex, b = f.firstVertex + k;
        EXPECT_NEAR(glm::length(p.mesh.uvs[b] - p.mesh.uvs[a]), glm::length(p.mesh.positions[b] - p.mesh.positions[a]),
                    1e-4f);
      }
    }
  }
}

TEST(FractureTest, HullThinningKeepsASubsetOfTheCorners) {
  FractureOptions full, thin;
  thin.maxHullPoints = 8;
  for (const Shape& shape : Shapes()) {
    FracturedModel a = Fracture(shape, 3, 10, full), b = Fracture(shape, 3, 10, thin);
    // Thinning must leave the cut itself alone, or the pieces could not be compared by index.
    ASSERT_EQ(a.pieces.size(), b.pieces.size());
    bool thinned = false;
    for (size_t i = 0; i < a.pieces.size(); ++i) {
      const auto &fa = a.pieces[i].hullPoints, &fb = b.pieces[i].hullPoints;
      EXPECT_LE(fb.size(), 8u);
      EXPECT_GE(fb.size(), 4u);
      // At least one piece per shape must lose points, otherwise the limit of 8 would not have
      // been tested.
      thinned |= fa.size() > fb.size();
      for (const glm::vec3& q : fb) EXPECT_NE(std::find(fa.begin(), fa.end(), q), fa.end());
    }
    EXPECT_TRUE(thinned) << shape.name;
  }
}

TEST(FractureTest, SingleMaterialPutsFractureFacesOnTheOuterSlot) {
  FractureOptions o;
  o.twoMaterial = false;
  FracturedModel m = Fracture(Shapes()[0], 4, 8, o);
  EXPECT_EQ(m.materialSlots, 1);
  for (const Piece& p : m.pieces) {
    EXPECT_EQ(p.mesh.inner.materialSlot, 0);
    EXPECT_EQ(p.mesh.outer.materialSlot, 0);
  }
}

TEST(FractureTest, OutOfRangePieceCountsAreClampedWithAWarning) {
  MemoryLogSink log;
  EXPECT_EQ(Fracture(Shapes()[0], 1, 40).pieces.size(), 16u);
  EXPECT_GE(Fracture(Shapes()[0], 1, 1).pieces.size(), 6u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "clamped"), 2);
}

// How long a piece is along `axis` compared with its mean size across it, averaged over the model.
double Elongation(const FracturedModel& m, int axis) {
  double sum = 0;
  for (const Piece& p : m.pieces) {
    glm::vec3 s = p.boundsMax - p.boundsMin;
    // The other two axes follow by wrapping: for axis 1 they are 2 and 0. A piece of 0.25 by 1 by
    // 0.25 scores 4 along y, and a plate of 1 by 0.25 by 1 scores 0.25.
    double across = (s[(axis + 1) % 3] + s[(axis + 2) % 3]) * 0.5;
    sum += s[axis] / across;
  }
  return sum / m.pieces.size();
}

TEST(FractureTest, StylesShapeThePieces) {
  const Shape& cube = Shapes()[0];
  const Shape& slab = Shapes()[1];
  double rockLong = 0, splinterLong = 0, rockFlat = 0, plateFlat = 0, rockMax = 0, plateMax = 0;
  double shardThin = 0, rockThin = 0;
  size_t rockCount = 0, plateCount = 0;
  // Single fractures vary with the seed, so the styles are compared on totals over six of them.
  const int seeds = 6;
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    FractureOptions o;
    FracturedModel rock = Fracture(cube, seed, 12, o);
    o.style = FractureStyle::Splinters;
    FracturedModel splinters = Fracture(cube, seed, 12, o);
    o.style = FractureStyle::Plates;
    FracturedModel plates = Fracture(cube, seed, 12, o);
    o.style = FractureStyle::Shards;
    FracturedModel shards = Fracture(slab, seed, 12, o);
    o.style = FractureStyle::Rock;
    FracturedModel slabRock = Fracture(slab, seed, 12, o);

    rockLong += Elongation(rock, 1);  // the cube's grain runs along Y
    splinterLong += Elongation(splinters, 1);
    rockFlat += Elongation(rock, 1);  // plates lie across Y: short along it
    plateFlat += Elongation(plates, 1);
    rockCount += rock.pieces.size();
    plateCount += plates.pieces.size();
    for (const Piece& p : rock.pieces) rockMax = std::max<double>(rockMax, p.volume);
    for (const Piece& p : plates.pieces) plateMax = std::max<double>(plateMax, p.volume);
    // Glass shards are thin in the pane's plane: their narrowest in-plane width is small.
    auto thinness = [](const FracturedModel& m) {
      double sum = 0;
      for (const Piece& p : m.pieces) {
        glm::vec3 s = p.boundsMax - p.boundsMin;
        // A bounding box of 0.2 by 1 in x and z gives 0.2, a square one gives 1. The y size is
        // left out because it runs through the slab's thickness.
        sum += std::min(s.x, s.z) / std::max(s.x, s.z);
      }
      return sum / m.pieces.size();
    };
    shardThin += thinness(shards);
    rockThin += thinness(slabRock);
  }
  EXPECT_GT(splinterLong, 1.6 * rockLong);
  EXPECT_LT(plateFlat, 0.7 * rockFlat);
  // Both were asked for 12 pieces per seed, so plates must break into fewer and, by the next
  // check, larger pieces.
  EXPECT_LT(plateCount, rockCount);
  EXPECT_GT(plateMax, rockMax);
  EXPECT_LT(shardThin, rockThin);
}

TEST(TemplateSetTest, BuildsBothListsForEveryShapeDeterministically) {
  TemplateSet set = BuildTemplateSet(Shapes(), 4, 2024);
  ASSERT_EQ(set.shapes.size(), Shapes().size());
  int pieces = 0;
  for (size_t s = 0; s < set.shapes.size(); ++s) {
    const ShapeTemplates& t = set.shapes[s];
    EXPECT_EQ(t.shapeName, Shapes()[s].name);
    EXPECT_EQ(set.Find(t.shapeName), &t);
    ASSERT_EQ(t.twoMaterial.size(), 4u);
    ASSERT_EQ(t.singleMaterial.size(), 4u);
    for (int v = 0; v < 4; ++v) {
      const FracturedModel &two = t.twoMaterial[v], &one = t.singleMaterial[v];
      // The variant's index is also its style, so the order of FractureStyle's values matters
      // here.
      EXPECT_EQ(two.style, static_cast<FractureStyle>(v));
      EXPECT_EQ(one.style, static_cast<FractureStyle>(v));
      EXPECT_EQ(two.materialSlots, 2);
      EXPECT_EQ(one.materialSlots, 1);
      EXPECT_NE(two.seed, one.seed);
      for (const Piece& p : two.pieces) EXPECT_EQ(p.mesh.inner.materialSlot, 1);
      for (const Piece& p : one.pieces) EXPECT_EQ(p.mesh.inner.materialSlot, 0);
      for (const FracturedModel* m : {&two, &one}) {
        EXPECT_GE(m->pieces.size(), 6u);
        EXPECT_LE(m->pieces.size(), 16u);
        pieces += static_cast<int>(m->pieces.size());
      }
    }
  }
  EXPECT_EQ(set.pieceCount, pieces);
  EXPECT_EQ(set.Find("Nope"), nullptr);

  TemplateSet again = BuildTemplateSet(Shapes(), 4, 2024);
  TemplateSet other = BuildTemplateSet(Shapes(), 4, 2025);
  for (size_t s = 0; s < set.shapes.size(); ++s)
    for (int v = 0; v < 4; ++v) {
      EXPECT_TRUE(Same(set.shapes[s].twoMaterial[v], again.shapes[s].twoMaterial[v]));
      EXPECT_TRUE(Same(set.shapes[s].singleMaterial[v], again.shapes[s].singleMaterial[v]));
      EXPECT_FALSE(Same(set.shapes[s].twoMaterial[v], other.shapes[s].twoMaterial[v]));
    }
}

}  // namespace
}  // namespace qorm::fracture
