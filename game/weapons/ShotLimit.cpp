/*
 * Keeps one static list of fired objects in firing order. Admit drops dead entries, appends the
 * new shot and destroys from the front while the list exceeds the cap.
 */
#include "game/weapons/ShotLimit.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace qorm {

std::vector<Ref<GameObject>> ShotLimit::shots_;
int ShotLimit::removed_ = 0;

void ShotLimit::Admit(GameObject* shot) {
  if (!shot) return;
  // Sweeping first keeps objects already on their way out from costing a live shot its place.
  std::erase_if(shots_, [](const Ref<GameObject>& r) { return !r || r->pendingDestroy(); });
  shots_.emplace_back(shot);
  while (static_cast<int>(shots_.size()) > kMaxLiveShots) {
    GameObject* oldest = shots_.front().Get();
    shots_.erase(shots_.begin());
    if (!oldest) continue;
    // Only the first removal is logged.
    if (removed_++ == 0)
      Log::Info("Weapons: more than ", kMaxLiveShots, " shots alive; the oldest are taken away unexploded");
    oldest->scene()->Destroy(oldest);
  }
}

int ShotLimit::live() {
  return static_cast<int>(std::count_if(shots_.begin(), shots_.end(), [](const Ref<GameObject>& r) {
    return r && !r->pendingDestroy();
  }));
}

}  // namespace qorm
