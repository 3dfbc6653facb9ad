#pragma once
// The game's scene: managers, ground, camera, effect and sound templates, HUD, and the start map.
// The executable, the scenario runner, tests and benchmarks all build the same world.
#include <memory>
#include <string>

namespace qorm {

class Scene;
class GameObject;
class StructureContent;
class BundleContent;
class GameManager;
class LanguageManager;
class DebriManager;
class MapManager;
class CampaignManager;
class MoneyManager;
class VFXManager;
class SoundManager;
struct WeaponsWorld;
class BundleContent;
struct MenuScreens;

struct GameWorldOptions {
  std::string contentDir = QORM_CONTENT_DIR;
  std::string startMap = "maps/test.json";  // relative to contentDir; empty: no map
  // The game as played: the main menu and the map catalogue in front of the current bundle's
  // preview (the start map, if any, is left out).
  bool menus = false;
  bool hud = true;
  bool effects = true;  // dust, extra debris and break-sound templates
  bool player = true;   // the player's camera rig, input map and touch controls
  bool weapons = true;  // the armoury, shooting, explosions, timer and barrels
  std::string platform = "desktop";  // desktop, android or ios: which controls are shown
  bool startInPreview = true;  // false: the player has control from the first frame (scripted runs)
};

class GameWorld {
 public:
  GameWorld();
  ~GameWorld();
  bool Build(Scene& scene, const GameWorldOptions& options, std::string& error);

  std::unique_ptr<StructureContent> content;
  std::unique_ptr<BundleContent> bundles;
  std::unique_ptr<MenuScreens> menus;  // built when the game starts at the main menu
  GameObject* managers = nullptr;
  GameManager* gameManager = nullptr;
  LanguageManager* languageManager = nullptr;
  DebriManager* debriManager = nullptr;
  MapManager* mapManager = nullptr;
  CampaignManager* campaignManager = nullptr;
  MoneyManager* moneyManager = nullptr;
  VFXManager* vfx = nullptr;
  SoundManager* sound = nullptr;
  GameObject* ground = nullptr;
  GameObject* camera = nullptr;
  GameObject* hud = nullptr;

 private:
  void ConnectWeapons(WeaponsWorld& weapons);
};

}  // namespace qorm
