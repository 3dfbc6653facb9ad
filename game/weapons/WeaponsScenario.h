#pragma once
// What the scenario runner and the run report use of the weapons.
#include <string>

#include <nlohmann/json.hpp>

namespace qorm {

namespace WeaponsScenario {
// Weapon id by goodsName, or the first weapon of a WeaponType given by name; -1 when none.
int FindWeapon(const std::string& nameOrType);
bool Select(int weaponId);
// One shot through PlayerShooting::Shoot from the current main-camera pose; false when refused.
bool FireOnce();
void TimerIncrease();
void TimerReduce();
void TimerStart();  // starts the stopwatch and every waiting charge's countdown
struct Counters {
  int shotsFired = 0, shotsRefused = 0;
  int explosionRequests = 0, merges = 0;
  int breakersSpawned = 0;   // by the explosion manager
  int breakersFired = 0;     // every damage volume, direct charges included
  int detonations = 0;
  int playingSounds = 0, peakSounds = 0;            // every effect sound
  int playingExplosionSounds = 0, peakExplosionSounds = 0;
  int peakLoudSounds = 0;  // explosion sounds at half volume or more at once
  int visualsApproved = 0, visualsDropped = 0;
  float shake = 0;
};
Counters GetCounters();
// Zeroes the counters (not the game state); peak sounds restart from the current count.
void ResetCounters();
// The counters as the run report writes them (shots, explosions, breakers_spawned, merges, ...).
nlohmann::json CountersReport();
// False when no armoury exists (a world built without weapons).
bool Available();
}  // namespace WeaponsScenario

}  // namespace qorm
