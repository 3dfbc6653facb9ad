#pragma once
// Pre-fractured block models: Voronoi cells of seeded sites clipped to a convex block shape.
// Every piece is a convex hull with its origin at its centroid; the pieces together fill the block.
// The same seed gives bit-identical output. Pure geometry: no GL, no physics.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/structure/fracture/Shape.h"

namespace qorm::fracture {

// How the sites are spread, and so what the pieces look like.
enum class FractureStyle : int32_t {
  Rock = 0,       // a few big chunks away from an impact point, smaller shards around it
  Shards = 1,     // thin, sharp wedges radiating from an impact point (glass)
  Splinters = 2,  // long pieces stretched along the grain axis (wood)
  Plates = 3,     // fewer, larger flat plates (torn metal)
};
constexpr int kFractureStyleCount = 4;
// Piece counts a model can have; asked-for counts are clamped to this.
constexpr int kMinPieces = 6, kMaxPieces = 16;
const char* FractureStyleName(FractureStyle style);

struct FractureOptions {
  FractureStyle style = FractureStyle::Rock;
  // Inner (fracture) faces use material slot 1; false puts them on slot 0 with the outer faces.
  bool twoMaterial = true;
  // Pieces smaller than this share of the block are re-seeded, then dropped (the rest still fill it).
  float minPieceVolumeFraction = 0.006f;
  // 0 keeps every hull corner; otherwise hullPoints is thinned to at most this many (>= 4).
  int maxHullPoints = 0;
  // Axis (0 x, 1 y, 2 z) that splinters run along and plates lie across; -1 picks from the shape.
  int grainAxis = -1;
  // Impact point in block space for Rock and Shards; unset picks one from the seed.
  bool hasImpactPoint = false;
  glm::vec3 impactPoint{0.f};
};

struct SubMesh {
  std::vector<uint32_t> indices;
  int materialSlot = 0;
};

// Flat-shaded piece mesh, positions relative to the piece's centroid. Triangles wind
// counter-clockwise around their outward normal.
struct PieceMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  SubMesh outer;  // faces on the block's own faces: the block's material, uvs continuous with it
  SubMesh inner;  // fracture faces: the inner material (or the outer one for single-material)
};

struct PieceFace {
  Plane plane;            // in piece space
  int shapePlane = -1;    // index into Shape::planes for outer faces, -1 for fracture faces
  uint32_t firstVertex = 0, vertexCount = 0;  // the face's corner loop in mesh.positions
  bool IsOuter() const { return shapePlane >= 0; }
};

struct Piece {
  glm::vec3 centroid{0.f};             // where the piece's origin sits in block space
  float volume = 0.f;
  std::vector<glm::vec3> hullPoints;   // piece space, deduplicated convex hull corners
  std::vector<PieceFace> faces;
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};  // piece space
  PieceMesh mesh;
};

struct FracturedModel {
  std::string shapeName;
  ShapeKind shapeKind = ShapeKind::Custom;
  FractureStyle style = FractureStyle::Rock;
  uint32_t seed = 0;
  int materialSlots = 2;  // 1 for single-material models
  float volume = 0.f;     // of the shape
  std::vector<Piece> pieces;
};

// pieceCount is clamped to 6..16; Plates asks for about two thirds of it. An invalid shape logs an
// error and gives a model without pieces.
FracturedModel Fracture(const Shape& shape, uint32_t seed, int pieceCount,
                        const FractureOptions& options = {});

struct TemplateSetOptions {
  int minPieces = 10, maxPieces = 14;  // each variant draws its count from this range
  std::vector<FractureStyle> styles{FractureStyle::Rock, FractureStyle::Shards,
                                    FractureStyle::Splinters, FractureStyle::Plates};
  FractureOptions fracture;  // style and twoMaterial are set per variant
};

struct ShapeTemplates {
  std::string shapeName;
  ShapeKind shapeKind = ShapeKind::Custom;
  std::vector<FracturedModel> twoMaterial;     // outer = block material, inner = inner material
  std::vector<FracturedModel> singleMaterial;  // every face on the block's material
};

struct TemplateSet {
  std::vector<ShapeTemplates> shapes;  // in the order of the given shapes
  int pieceCount = 0;                  // over every model of both lists
  const ShapeTemplates* Find(const std::string& shapeName) const;
};

// variantsPerShape models per shape in each list; variant i takes styles[i % styles.size()].
// The two lists are cut from different seeds.
TemplateSet BuildTemplateSet(const std::vector<Shape>& shapes, int variantsPerShape, uint32_t seedBase,
                             const TemplateSetOptions& options = {});

}  // namespace qorm::fracture
