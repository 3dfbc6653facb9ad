/*
 * Keeps the lists of flammable and burning bodies of a scene and moves its fires forward in time.
 * Bodies are held as raw pointers and store their own list positions, so joining and leaving take
 * constant time, but a body must leave before it dies. Update ages the burning bodies, which may
 * drop out of the list as they do, and then lets heat build up in unlit ones that their flames
 * touch. Enough heat calls Ignite, which feeds back into the burning list and arms triggers. Those
 * triggers are run afterwards, so one without delay still fires in the same frame.
 */
#include "engine/fire/FireSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/fire/Flammable.h"
#include "engine/render/Material.h"
#include "engine/time/Time.h"

namespace qorm {

namespace {

// One fire system per scene; the Ref reads dead once the scene (or the object) is gone.
struct SceneEntry {
  // Compared as an address and not dereferenced here, so it may outlive its scene.
  Scene* scene;
  Ref<FireSystem> system;
};
std::vector<SceneEntry>& Entries() {
  static std::vector<SceneEntry> entries;
  return entries;
}

constexpr float kCell = 2.0f;  // grid cell edge; unlit bodies larger than this are tested one by one

// Packs three cell numbers into 21 bits each. Adding 2^20 makes negative cells positive, so -1
// becomes 1048575. Cells beyond that range wrap onto others, which costs extra box tests but no
// false contact, as expose compares the real boxes.
uint64_t CellKey(int x, int y, int z) {
  auto u = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v + (1 << 20)) & 0x1FFFFFu); };
  return (u(x) << 42) | (u(y) << 21) | u(z);
}
// Rounds down, not towards zero: -0.5 belongs to cell -1, where a plain cast would put it in cell
// 0.
int CellOf(float v) { return static_cast<int>(std::floor(v / kCell)); }

}  // namespace

// Clears dead entries on its way by moving the last one into the gap, so a new scene at an old
// address does not match the old entry.
FireSystem* FireSystem::Find(Scene& scene) {
  auto& entries = Entries();
  for (size_t i = 0; i < entries.size();) {
    if (!entries[i].system) {
      entries[i] = entries.back();
      entries.pop_back();
      continue;
    }
    if (entries[i].scene == &scene) return entries[i].system.Get();
    ++i;
  }
  return nullptr;
}

FireSystem* FireSystem::For(Scene& scene) {
  if (FireSystem* s = Find(scene)) return s;
  GameObject* host = scene.CreateObject("FireSystem");
  auto* s = host->AddComponent<FireSystem>();
  Entries().push_back({&scene, Ref<FireSystem>(s)});
  return s;
}

// UINT32_MAX in an index means the body is in no list.
void FireSystem::OnDestroy() {
  // Bodies keep a Ref to us and see it die; forget them so nothing dangles.
  for (Flammable* f : all_) f->allIndex_ = f->burningIndex_ = UINT32_MAX;
  all_.clear();
  burning_.clear();
}

void FireSystem::Add(Flammable* f) {
  if (f->allIndex_ != UINT32_MAX) return;
  f->allIndex_ = static_cast<uint32_t>(all_.size());
  all_.push_back(f);
}

// Leaves the burning list first, so no pointer to the body stays behind there. The last body fills
// the gap and is told its new position: removing number 1 of four moves number 3 to 1. The index
// of f is cleared last because f may itself be the last body.
void FireSystem::Remove(Flammable* f) {
  StopBurning(f);
  uint32_t i = f->allIndex_;
  if (i == UINT32_MAX || i >= all_.size() || all_[i] != f) return;
  all_[i] = all_.back();
  all_[i]->allIndex_ = i;
  all_.pop_back();
  f->allIndex_ = UINT32_MAX;
}

void FireSystem::StartBurning(Flammable* f) {
  if (f->burningIndex_ != UINT32_MAX) return;
  f->burningIndex_ = static_cast<uint32_t>(burning_.size());
  burning_.push_back(f);
}

void FireSystem::StopBurning(Flammable* f) {
  uint32_t i = f->burningIndex_;
  if (i == UINT32_MAX || i >= burning_.size() || burning_[i] != f) return;
  burning_[i] = burning_.back();
  burning_[i]->burningIndex_ = i;
  burning_.pop_back();
  f->burningIndex_ = UINT32_MAX;
}

// Arming a waiting trigger again restarts its delay without listing it twice. A negative delay
// counts as none.
void FireSystem::Arm(FlameTrigger* t) {
  bool listed = t->pending_;
  t->pending_ = true;
  t->dueTime_ = clock_ + std::max(0.0f, t->delay);
  if (!listed) triggers_.emplace_back(t);
}

void FireSystem::AnimateLook(const std::shared_ptr<Material>& m) {
  // The glow is recorded the first time only; reading it again later would take a flickered value
  // as the new base.
  for (const Animated& a : animated_)
    if (a.material.lock() == m) return;
  animated_.push_back({m, m->emissive});
}

// Forgets sources that are gone and reports whether there is room. It reserves nothing: AddCrackle
// does, and the place stays taken until the source is destroyed, fade-out included.
bool FireSystem::TakeCrackleSlot() {
  for (size_t i = 0; i < crackles_.size();) {
    if (!crackles_[i]) {
      crackles_[i] = crackles_.back();
      crackles_.pop_back();
    } else {
      ++i;
    }
  }
  return crackles_.size() < kMaxCrackles;
}

void FireSystem::AddCrackle(AudioSource* a) { crackles_.emplace_back(a); }

void FireSystem::Update() {
  const float dt = Time::deltaTime();
  if (dt <= 0.0f) return;  // time frozen: fires hold still
  clock_ += dt;
  // Backwards, so a body burning out (swap-removed) never skips another.
  for (size_t i = burning_.size(); i-- > 0;) {
    // Advance can shrink the list, so the index is checked again before use.
    if (i >= burning_.size()) continue;
    Flammable* f = burning_[i];
    if (f->enabled() && f->gameObject()->activeInHierarchy()) f->Advance(dt);
  }
  // The time really elapsed is passed on, not the nominal interval. Frames of 0.04 s give a check
  // every third frame with 0.12 s, so heating does not depend on the frame rate.
  sinceSpread_ += dt;
  if (sinceSpread_ >= kSpreadInterval) {
    Spread(sinceSpread_);
    sinceSpread_ = 0.0f;
  }
  RunTriggers();
  FlickerLooks();
}

void FireSystem::Spread(float elapsed) {
  // A new tick number makes the stamps of the previous check stale without visiting the bodies.
  ++tick_;
  lastTests_ = 0;
  // Sources are copied out because Ignite appends to burning_ during the check. A body lit now
  // therefore starts spreading at the next check.
  sources_.clear();
  sourceBoxes_.clear();
  for (Flammable* f : burning_) {
    if (!f->enabled() || !f->gameObject()->activeInHierarchy() || f->FlameStrength() < kMinSpreadStrength) continue;
    Box b;
    f->FlameBounds(b.min, b.max);
    sources_.push_back(f);
    sourceBoxes_.push_back({b.min - kFlameReach, b.max + kFlameReach});
  }
  if (sources_.empty()) return;

  targets_.clear();
  targetBoxes_.clear();
  cells_.clear();
  bigTargets_.clear();
  for (Flammable* f : all_) {
    // Burnt-out bodies cannot catch fire from others, but extinguished ones can.
    if (f->onFire_ || f->burntOut_ || !f->enabled() || !f->gameObject()->activeInHierarchy()) continue;
    Box b;
    f->FlameBounds(b.min, b.max);
    const uint32_t idx = static_cast<uint32_t>(targets_.size());
    targets_.push_back(f);
    targetBoxes_.push_back(b);
    const glm::vec3 half = (b.max - b.min) * 0.5f;
    // Too big for the one-cell margin used below, so a lookup by centre could miss it.
    if (std::max({half.x, half.y, half.z}) > kCell) {
      bigTargets_.push_back(idx);
      continue;
    }
    const glm::vec3 c = (b.min + b.max) * 0.5f;
    cells_.emplace_back(CellKey(CellOf(c.x), CellOf(c.y), CellOf(c.z)), idx);
  }
  if (targets_.empty()) return;
  std::sort(cells_.begin(), cells_.end());

  auto expose = [&](uint32_t idx, const Box& src) {
    Flammable* t = targets_[idx];
    // Several fires touching one body heat it once per check. The stamp is set only after a hit,
    // so a miss by one source leaves the body open to the next.
    if (t->spreadStamp_ == tick_ || t->onFire_) return;
    const Box& b = targetBoxes_[idx];
    ++lastTests_;
    if (b.min.x > src.max.x || b.max.x < src.min.x || b.min.y > src.max.y || b.max.y < src.min.y ||
        b.min.z > src.max.z || b.max.z < src.min.z)
      return;
    t->spreadStamp_ = tick_;
    // Heat gathered earlier cools off at the rate it built up while nothing touched the body.
    if (t->lastExposed_ < 0) {
      t->exposure_ = 0.0f;
    } else {
      // Time without contact before this check. Last touched at 4.0 s, now 5.0 s with 0.1 s
      // elapsed, the body cools by 0.9; contact at the previous check gives zero.
      const float gap = static_cast<float>(clock_ - t->lastExposed_) - elapsed;
      if (gap > 1e-4f) t->exposure_ = std::max(0.0f, t->exposure_ - gap);
    }
    t->exposure_ += elapsed;
    t->lastExposed_ = clock_;
    // An ignitionTime of 2 at crawl speed 0.5 needs 4 s of contact. The floor keeps a speed of
    // zero from dividing by zero.
    if (t->exposure_ >= t->ignitionTime / std::max(t->fireCrawlSpeed, 0.01f)) t->Ignite(Flammable::Cause::Spread);
  };

  // A target sits in the cell of its centre and is at most kCell from it to its edge, so a source
  // looks one cell further than its own box reaches.
  for (size_t s = 0; s < sources_.size(); ++s) {
    // A box from 1 to 3 on an axis looks from -1 to 5, which is cells -1 to 2.
    const Box& src = sourceBoxes_[s];
    const int x0 = CellOf(src.min.x - kCell), x1 = CellOf(src.max.x + kCell);
    const int y0 = CellOf(src.min.y - kCell), y1 = CellOf(src.max.y + kCell);
    const int z0 = CellOf(src.min.z - kCell), z1 = CellOf(src.max.z + kCell);
    const long span = long(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
    // targets_ contains the big bodies as well, so this branch skips the separate loop over them.
    if (span > long(targets_.size())) {
      // A huge source: walking its cells would cost more than testing everything.
      for (uint32_t i = 0; i < targets_.size(); ++i) expose(i, src);
      continue;
    }
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y)
        for (int z = z0; z <= z1; ++z) {
          const uint64_t key = CellKey(x, y, z);
          // Index 0 is the lowest a pair with this key can have, so the search lands on the cell's
          // first entry.
          auto it = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(key, 0u));
          for (; it != cells_.end() && it->first == key; ++it) expose(it->second, src);
        }
    for (uint32_t i : bigTargets_) expose(i, src);
  }
}

// Collects due triggers first and calls them afterwards. Listeners run in list order, not by due
// time.
void FireSystem::RunTriggers() {
  if (triggers_.empty()) return;
  due_.clear();
  for (size_t i = 0; i < triggers_.size();) {
    FlameTrigger* t = triggers_[i].Get();
    if (!t || !t->pending_) {
      triggers_[i] = triggers_.back();
      triggers_.pop_back();
      continue;
    }
    if (t->dueTime_ <= clock_ + 1e-6) {
      // Cleared before the listeners run, so one of them can arm the same trigger again.
      t->pending_ = false;
      due_.push_back(triggers_[i]);
      triggers_[i] = triggers_.back();
      triggers_.pop_back();
      continue;
    }
    ++i;
  }
  // Listeners may light, put out or destroy bodies: call them from a list of our own.
  for (size_t i = 0; i < due_.size(); ++i) {
    // An earlier listener may have destroyed this trigger, hence the fresh look at the Ref. The
    // listeners are copied for the same reason: a call may change or free the original list.
    FlameTrigger* t = due_[i].Get();
    if (!t) continue;
    auto listeners = t->listeners;
    for (auto& fn : listeners)
      if (fn) fn();
  }
  due_.clear();
}

void FireSystem::FlickerLooks() {
  if (animated_.empty()) return;
  const float t = static_cast<float>(clock_);
  for (size_t i = 0; i < animated_.size();) {
    auto m = animated_[i].material.lock();
    if (!m) {
      animated_[i] = animated_.back();
      animated_.pop_back();
      continue;
    }
    float k = 1.0f;
    if (FireSettings::shaderAnimation) {
      // Shifts each look's waves by its place in the list, so two looks do not pulse together. The
      // factor stays between 0.50 and 1.14.
      const float p = static_cast<float>(i) * 1.7f;
      // Two uneven waves and a faster shimmer: embers breathing, never a steady pulse.
      k = 0.82f + 0.16f * std::sin(t * 3.1f + p) + 0.10f * std::sin(t * 7.3f + p * 2.1f) +
          0.06f * std::sin(t * 17.9f + p * 0.7f);
    }
    // Scaled from the recorded base, so the flicker does not accumulate, and switching the
    // animation off restores the plain glow.
    m->emissive = animated_[i].baseEmissive * k;
    ++i;
  }
}

}  // namespace qorm
