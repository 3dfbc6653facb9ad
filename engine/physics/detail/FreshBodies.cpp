/*
 * Collects bodies with their bounding boxes in a hashed uniform grid, then hands them all back in
 * one batch. Add stores a slot and links it into each cell its box overlaps, or into large_ when
 * the box spans too many. Take returns the bodies in Z-order, so neighbours in space tend to be
 * neighbours in the list, and then empties every container for the next batch.
 */
#include "engine/physics/detail/FreshBodies.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorm::detail {

namespace {
// Keeps coordinates within 21 bits once Key adds its offset of 1 << 20.
constexpr int kCoordLimit = (1 << 20) - 1;

// Spreads the low 10 bits of v to every third bit.
uint32_t Spread(uint32_t v) {
  // Each step halves the groups and opens gaps between them: 5 (binary 101) becomes 65, bits 0 and
  // 6. The gaps leave room for the other two axes.
  v &= 0x3ff;
  v = (v | (v << 16)) & 0x30000ff;
  v = (v | (v << 8)) & 0x300f00f;
  v = (v | (v << 4)) & 0x30c30c3;
  v = (v | (v << 2)) & 0x9249249;
  return v;
}
}  // namespace

int FreshBodies::Coord(float v) {
  const float c = v * (1.0f / kCell);
  if (!(c > -kCoordLimit)) return -kCoordLimit;  // also NaN
  if (c > kCoordLimit) return kCoordLimit;
  const int i = static_cast<int>(c);  // floor without a libm call: truncation, one down below 0
  // For c = -2.5 truncation gives -2, which is above c, so the result is -3; an exact -2 stays.
  return i - (c < static_cast<float>(i) ? 1 : 0);
}

uint64_t FreshBodies::Key(int x, int y, int z) {
  auto u = [](int c) { return static_cast<uint64_t>(c + (1 << 20)); };
  // Three 21-bit fields fill 63 bits. The added 1 keeps a key from being 0, which marks an empty
  // cell.
  return ((u(x) << 42) | (u(y) << 21) | u(z)) + 1;
}

int32_t* FreshBodies::HeadOf(uint64_t key, bool create) {
  // Keeping the table at most half full guarantees an empty cell, which ends the probe loop. The
  // returned pointer is valid only until the next Grow.
  if (create && (usedCells_.size() + 1) * 2 > cells_.size()) Grow();
  if (cells_.empty()) return nullptr;
  const size_t mask = cells_.size() - 1;
  for (size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
    Cell& c = cells_[i];
    if (c.key == key) return &c.head;
    if (c.key == 0) {
      if (!create) return nullptr;
      c.key = key;
      c.head = -1;
      usedCells_.push_back(static_cast<uint32_t>(i));
      return &c.head;
    }
  }
}

void FreshBodies::Grow() {
  std::vector<Cell> old = std::move(cells_);
  // A burst of a few hundred blocks takes thousands of cells: start there.
  cells_.assign(std::max<size_t>(4096, old.size() * 2), Cell{0, -1});
  usedCells_.clear();
  for (const Cell& c : old)
    if (c.key != 0) *HeadOf(c.key, true) = c.head;
}

int FreshBodies::Add(Rigidbody* body, const btVector3& min, const btVector3& max) {
  const int32_t slot = slots_.size();
  slots_.push_back(Slot{min, max, body, 0});
  ++live_;
  const int x0 = Coord(min.x()), x1 = Coord(max.x()), y0 = Coord(min.y()), y1 = Coord(max.y());
  const int z0 = Coord(min.z()), z1 = Coord(max.z());
  // The 64-bit product cannot overflow even for a box covering the whole clamped range.
  if (int64_t(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > kMaxCellsPerBody) {
    large_.push_back(slot);
    return slot;
  }
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      for (int z = z0; z <= z1; ++z) {
        int32_t* head = HeadOf(Key(x, y, z), true);
        // Cells are linked lists by index: the new entry stores the old head and then becomes the
        // head, with -1 as the end.
        entries_.push_back({slot, *head});
        *head = static_cast<int32_t>(entries_.size() - 1);
      }
  return slot;
}

void FreshBodies::Take(std::vector<Rigidbody*>& out) {
  out.clear();
  if (live_ > 0) {
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int s = 0; s < slots_.size(); ++s)
      if (slots_[s].body) {
        const btVector3 c = (slots_[s].min + slots_[s].max) * 0.5f;
        lo.setMin(c);
        hi.setMax(c);
      }
    const btVector3 size = hi - lo;
    // The longest side scales all axes alike, and the floor avoids dividing by zero for a single
    // body.
    const float extent = std::max({size.x(), size.y(), size.z(), 1e-3f});
    std::vector<std::pair<uint32_t, Rigidbody*>> order;
    order.reserve(live_);
    for (int s = 0; s < slots_.size(); ++s) {
      if (!slots_[s].body) continue;
      const btVector3 q = ((slots_[s].min + slots_[s].max) * 0.5f - lo) * (1023.0f / extent);
      auto bits = [](float v) { return Spread(v >= 0 ? static_cast<uint32_t>(std::min(v, 1023.0f)) : 0u); };
      // Interleaves the axes: q = (3, 1, 0) gives 9 | 2 = 11.
      order.emplace_back(bits(q.x()) | (bits(q.y()) << 1) | (bits(q.z()) << 2), slots_[s].body);
    }
    // Stable, so bodies with equal codes keep the order they were added in.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(order.size());
    for (auto& [code, body] : order) out.push_back(body);
  }
  slots_.resize(0);
  live_ = 0;
  entries_.clear();
  large_.clear();
  // Resets just the cells in use, so the cost follows the batch and not the table, whose storage
  // is kept.
  for (uint32_t i : usedCells_) cells_[i] = Cell{0, -1};
  usedCells_.clear();
}

}  // namespace qorm::detail
