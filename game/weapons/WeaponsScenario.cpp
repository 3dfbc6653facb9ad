/*
 * Drives the weapons for scripted runs and reports what they did. Each command forwards to
 * whichever singleton exists at that moment and falls back to false, -1 or no action when there is
 * none. The counts live in the weapon components themselves; this code keeps one snapshot of them
 * as a baseline, and a reading is the live totals less that snapshot. ResetCounters moves the
 * baseline, so call it just before the stretch to be measured.
 */
#include "game/weapons/WeaponsScenario.h"

#include "game/weapons/Breaker.h"
#include "game/weapons/Charge.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/VFXManager.h"
#include "game/weapons/Weaponry.h"

namespace qorm {

namespace WeaponsScenario {

namespace {
// The baseline starts at zero, so until the first reset GetCounters returns the raw totals.
Counters& Base() {
  static Counters c;
  return c;
}
// Fields whose singleton does not exist stay at 0. Shots, breaker firings and detonations are
// statics and can be read without one.
Counters Raw() {
  Counters c;
  c.shotsFired = PlayerShooting::shotsFired;
  c.shotsRefused = PlayerShooting::shotsRefused;
  if (ExplosionManager* m = ExplosionManager::instance) {
    c.explosionRequests = m->requests;
    c.merges = m->merges;
    c.breakersSpawned = m->breakersSpawned;
    c.shake = m->_shakeness;
  }
  c.breakersFired = Breaker::fired;
  c.detonations = Charge::detonations;
  if (SoundManager* s = SoundManager::instance) {
    c.playingSounds = s->PlayingCount();
    c.peakSounds = s->peakPlaying;
    c.playingExplosionSounds = s->PlayingCount(0);
    c.peakExplosionSounds = s->peakPlayingOfKind[0];
    c.peakLoudSounds = s->peakLoud;
  }
  if (VFXManager* v = VFXManager::instance) {
    c.visualsApproved = v->visualsApproved;
    c.visualsDropped = v->visualsDropped;
  }
  return c;
}
}  // namespace

bool Available() { return Weaponry::instance != nullptr; }

nlohmann::json CountersReport() {
  const Counters c = GetCounters();
  nlohmann::json j;
  j["shots"] = c.shotsFired;
  j["shots_refused"] = c.shotsRefused;
  j["explosions"] = c.explosionRequests;
  j["merges"] = c.merges;
  j["breakers_spawned"] = c.breakersSpawned;
  j["breakers_fired"] = c.breakersFired;
  j["detonations"] = c.detonations;
  j["peak_sounds"] = c.peakSounds;
  j["peak_explosion_sounds"] = c.peakExplosionSounds;
  j["peak_loud_sounds"] = c.peakLoudSounds;
  j["visuals_approved"] = c.visualsApproved;
  j["visuals_dropped"] = c.visualsDropped;
  j["shake"] = c.shake;
  return j;
}

int FindWeapon(const std::string& nameOrType) { return Weaponry::instance ? Weaponry::instance->FindGun(nameOrType) : -1; }

bool Select(int weaponId) { return PlayerShooting::instance && PlayerShooting::instance->SelectGun(weaponId); }

bool FireOnce() { return PlayerShooting::instance && PlayerShooting::instance->Shoot(); }

void TimerIncrease() {
  if (TimerController::Instance) TimerController::Instance->IncreaseTimer();
}

void TimerReduce() {
  if (TimerController::Instance) TimerController::Instance->ReduceTimer();
}

void TimerStart() {
  TimerController* tc = TimerController::Instance;
  if (!tc) return;
  // A stopwatch that is already on is not started again, but the controller's own start runs
  // either way.
  if (qorm::TimerClock* clock = tc->TimerClock.Get())
    if (!clock->IsOn()) clock->StartTimer();
  tc->StartTimer();
}

Counters GetCounters() {
  // Only running totals lose their baseline: 12 shots in all with 5 at the reset reads 7. Shake
  // and the playing and peak sound figures are levels, so they stay as read.
  Counters r = Raw();
  const Counters& b = Base();
  r.shotsFired -= b.shotsFired;
  r.shotsRefused -= b.shotsRefused;
  r.explosionRequests -= b.explosionRequests;
  r.merges -= b.merges;
  r.breakersSpawned -= b.breakersSpawned;
  r.breakersFired -= b.breakersFired;
  r.detonations -= b.detonations;
  r.visualsApproved -= b.visualsApproved;
  r.visualsDropped -= b.visualsDropped;
  return r;
}

void ResetCounters() {
  Base() = Raw();
  if (SoundManager* s = SoundManager::instance) {
    // GetCounters does not subtract a baseline from the peaks, so they are restarted at their
    // source, from what is sounding now rather than from zero.
    s->peakPlaying = s->PlayingCount();
    for (int k = 0; k < 4; ++k) s->peakPlayingOfKind[k] = s->PlayingCount(k);
    s->peakLoud = s->LoudCount(0);
  }
}

}  // namespace WeaponsScenario

}  // namespace qorm
