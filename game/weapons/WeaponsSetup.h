#pragma once
// Builds the weapons into the game scene: the armoury from content/weapons/armoury.json with its
// templates made in code, the explosion manager, the timer and its panel, the shooting component,
// the explosion and sound templates, and the barrels on the start map.
//
// Call from GameWorld::Build after the start map is loaded:
//   if (!SetUpWeapons(scene, *this, options, error)) return false;
//
// The scenario runner reaches the weapons through WeaponsScenario (WeaponsScenario.h).
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/weapons/WeaponsScenario.h"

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
// The same barrel at the given places (a premade map's own), under the map root.
int PlaceBarrelsAt(Scene& scene, const std::vector<glm::vec3>& positions);


}  // namespace qorm
