#pragma once
// Burning and burnt looks: defaults and the blended steps between two looks.
#include <memory>

namespace qorm {
class Material;
namespace fire {

// Steps of a blend between two looks; each step is one shared material so bodies at the same
// stage still draw in one batch.
constexpr int kLookSteps = 4;

std::shared_ptr<Material> DefaultBurningLook();
// The default animated look is its own material: flickering it leaves the still one alone.
std::shared_ptr<Material> DefaultAnimatedBurningLook();
// `a` blended `step` / kLookSteps of the way to `b` (step 0 is a, kLookSteps is b). Cached.
std::shared_ptr<Material> BlendedLook(const std::shared_ptr<Material>& a, const std::shared_ptr<Material>& b,
                                      int step);

}  // namespace fire
}  // namespace qorm
