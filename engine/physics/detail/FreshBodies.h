#pragma once
// Bodies built since the last step and not yet in Bullet's broadphase. A block breaking into a
// dozen pieces, or three hundred of them at once, must not pay a tree insert per piece in the
// middle of game code: the step adds them all in one sorted pass. Until then sphere queries find
// them through this hash grid.
#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btVector3.h>

#include <cstdint>
#include <vector>

namespace qorm {
class Rigidbody;
}

namespace qorm::detail {

class FreshBodies {
 public:
  // Returns the body's slot; its box is what queries test before the exact shape test.
  int Add(Rigidbody* body, const btVector3& min, const btVector3& max);
  void Remove(int slot) {
    Rigidbody*& s = slots_[static_cast<size_t>(slot)].body;
    if (s) --live_;
    s = nullptr;
  }
  bool empty() const { return slots_.size() == 0; }
  // The bodies still waiting, in an order that keeps neighbours together (Bullet's tree inserts
  // then walk the same nodes one after another); empties the set.
  void Take(std::vector<Rigidbody*>& out);
  // Calls f(body) once for every waiting body whose box meets [min, max].
  template <class F>
  void Query(const btVector3& min, const btVector3& max, F&& f);

 private:
  struct Cell {
    uint64_t key;  // 0: free
    int32_t head;  // first entry
  };
  struct Entry {
    int32_t slot, next;
  };
  // What a query reads of a slot, on one cache line.
  struct Slot {
    btVector3 min, max;
    Rigidbody* body;  // null: left before the step
    uint32_t stamp;   // last query that reported it
  };
  static constexpr float kCell = 1.0f;        // metres: a few pieces of a block per cell
  static constexpr int kMaxCellsPerBody = 64;  // bigger bodies go on a list every query scans
  static int Coord(float v);
  static uint64_t Key(int x, int y, int z);
  int32_t* HeadOf(uint64_t key, bool create);
  void Grow();

  btAlignedObjectArray<Slot> slots_;
  uint32_t stamp_ = 0;
  size_t live_ = 0;
  std::vector<Cell> cells_;
  std::vector<uint32_t> usedCells_;  // taken cells, to free just those
  std::vector<Entry> entries_;
  std::vector<int32_t> large_;
};

template <class F>
void FreshBodies::Query(const btVector3& min, const btVector3& max, F&& f) {
  if (live_ == 0) return;
  if (++stamp_ == 0) {
    for (int s = 0; s < slots_.size(); ++s) slots_[s].stamp = 0;
    stamp_ = 1;
  }
  auto visit = [&](int32_t slot) {
    Slot& s = slots_[slot];
    if (!s.body || s.stamp == stamp_) return;
    s.stamp = stamp_;
    if (s.min.x() > max.x() || s.max.x() < min.x() || s.min.y() > max.y() || s.max.y() < min.y() ||
        s.min.z() > max.z() || s.max.z() < min.z())
      return;
    f(s.body);
  };
  for (int32_t slot : large_) visit(slot);
  if (cells_.empty()) return;
  const int x0 = Coord(min.x()), x1 = Coord(max.x()), y0 = Coord(min.y()), y1 = Coord(max.y());
  const int z0 = Coord(min.z()), z1 = Coord(max.z());
  if (int64_t(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > int64_t(slots_.size())) {
    // A query bigger than the set: every body is a candidate anyway.
    for (int32_t s = 0; s < slots_.size(); ++s) visit(s);
    return;
  }
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      for (int z = z0; z <= z1; ++z)
        if (const int32_t* head = HeadOf(Key(x, y, z), false))
          for (int32_t e = *head; e >= 0; e = entries_[static_cast<size_t>(e)].next)
            visit(entries_[static_cast<size_t>(e)].slot);
}

}  // namespace qorm::detail
