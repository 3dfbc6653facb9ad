/*
 * Numbers GL contexts as they come and go: creating, destroying and creating again gives
 * generations 1, 0 and 2. Also turns images upside down.
 */
#include "engine/platform/gl/GlContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorm::gl {

namespace {
uint32_t g_counter = 0;
uint32_t g_live = 0;
bool g_gles = false;
}  // namespace

void OnContextCreated(bool gles) {
  g_live = ++g_counter;
  g_gles = gles;
}
void OnContextDestroyed() { g_live = 0; }
uint32_t Generation() { return g_live; }
bool IsGles() { return g_gles; }

void FlipRows(unsigned char* rgba, int width, int height) {
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> row(stride);
  // Stopping at half leaves an odd middle row alone: height 5 swaps 0 with 4 and 1 with 3.
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* a = rgba + stride * y;
    unsigned char* b = rgba + stride * (height - 1 - y);
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

}  // namespace qorm::gl
