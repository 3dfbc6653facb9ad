#pragma once
// Builds the weapons into the game scene: the armoury from content/weapons/armoury.json with its
// templates made in code, the explosion manager, the timer and its panel, the shooting component,
// the explosion and sound templates, and the barrels on the start map.
//
// Call from GameWorld::Build after the start map is loaded:
//   if (!SetUpWeapons(scene, *this, options, error)) return false;
//
// The scenario runner reaches the weapons through WeaponsScenario below.
#include <string>

namespace qorm {

class Scene;
class GameWorld;
struct GameWorldOptions;
class GameObject;
class Weaponry;
class ExplosionManager;
class TimerController;
class PlayerShooting;

struct WeaponsWorld {
  GameObject* root = nullptr;  // "Weapons": armoury, explosion manager, timer, shooting
  Weaponry* weaponry = nullptr;
  ExplosionManager* explosions = nullptr;
  TimerController* timer = nullptr;
  PlayerShooting* shooting = nullptr;
  GameObject* panel = nullptr;  // HUD canvas, when built
  int barrels = 0;
};

// False with `error` naming the file and the fault when the weapons content is malformed.
bool SetUpWeapons(Scene& scene, GameWorld& world, const GameWorldOptions& options, std::string& error,
                  WeaponsWorld* out = nullptr);

// Places the armoury's barrel props at the positions listed in the content, under the map root.
int PlaceBarrels(Scene& scene);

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
}  // namespace WeaponsScenario

}  // namespace qorm
