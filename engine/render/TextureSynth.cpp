/*
 * Evaluates a colour function once per pixel of a square image and stores the clamped result as an
 * RGBA8 texture.
 */
#include "engine/render/TextureSynth.h"

#include <vector>

namespace qorm::texsynth {

std::shared_ptr<Texture> FromFunction(const std::string& name, const std::function<glm::vec4(float u, float v)>& f,
                                      int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at pixel centres keeps u and v inside (0, 1): size 256 starts at 0.5/256.
      glm::vec4 c = glm::clamp(f((x + 0.5f) / size, (y + 0.5f) / size), 0.0f, 1.0f);
      for (int k = 0; k < 4; ++k) px[(y * size + x) * 4 + k] = uint8_t(std::lround(c[k] * 255.0f));
    }
  return std::make_shared<Texture>(name, size, size, std::move(px));
}

}  // namespace qorm::texsynth
