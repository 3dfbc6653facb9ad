// Building every pre-fractured template at start: 5 shapes x 4 styles x 2 material lists.
#if __has_include("game/structure/fracture/Fracture.h")
#include "bench/Bench.h"
#include "game/structure/fracture/Fracture.h"

namespace {

// The lambda is parenthesised: its commas would otherwise split the macro arguments.
QORM_BENCH_CASE("fracture_templates", ([] {
  using namespace qorm::fracture;
  const std::vector<Shape> shapes = StandardShapes();
  TemplateSetOptions options;
  options.minPieces = 12;
  options.maxPieces = 12;
  int pieces = 0, models = 0;
  auto result = qorm::bench::Repeat(15, nullptr, [&] {
    TemplateSet set = BuildTemplateSet(shapes, 4, 1u, options);
    pieces = set.pieceCount;
    models = 0;
    for (const ShapeTemplates& t : set.shapes) models += static_cast<int>(t.twoMaterial.size() + t.singleMaterial.size());
  });
  double median = qorm::bench::Median(result.samplesMs);
  result.extra["median_ms"] = median;
  result.extra["models"] = models;
  result.extra["pieces"] = pieces;
  result.extra["us_per_piece"] = pieces > 0 ? median * 1000.0 / pieces : 0.0;
  return result;
}));

}  // namespace
#endif
