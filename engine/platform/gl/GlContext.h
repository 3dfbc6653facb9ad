#pragma once
// Book-keeping of the live GL context. GPU objects remember the context generation they were
// made in: after a context is lost or replaced they are rebuilt from their CPU copies instead of
// using (or deleting) stale names.
#include <cstdint>

namespace qorm::gl {

void OnContextCreated(bool gles);
void OnContextDestroyed();
// 0 while no context is alive; otherwise a number that changes with every new context.
uint32_t Generation();
inline bool Alive() { return Generation() != 0; }
bool IsGles();

// Reverses the row order of a tightly packed RGBA8 image in place (GL reads bottom row first).
void FlipRows(unsigned char* rgba, int width, int height);

}  // namespace qorm::gl
