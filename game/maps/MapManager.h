#pragma once
// The map catalogue: pages through the bundles (each shown by its preview model) and their maps
// (each built in full behind the menu), starts the picked map, and owns the current map's root,
// the parent of the map and of everything spawned in play.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "game/player/PlayerInputActions.h"

namespace qorm {

class AnimatedContainer;
class MapCompaign;
class MapInstance;
class MapPickerInfo;
class MapPackSO;
struct MapTemplate;
class StructureContent;
class TextGraphic;
class BlockType;
class MaterialType;

// A map file as read and checked, before anything is built from it.
struct MapData {
  struct Block {
    BlockType* type;
    MaterialType* material;
    glm::vec3 position, rotation;  // rotation: Euler angles in degrees
    bool disconnected;
    float forceSetConnection;
  };
  std::string name;
  float connectionForce = 2000;
  float objectHealth = 1;
  std::vector<Block> blocks;
};
class BundleContent;

class MapManager : public Component {
  QORM_COMPONENT(MapManager)
 public:
  static MapManager* instance;

  Ref<GameObject> currentMap;
  Ref<GameObject> _purchaseReq;
  Ref<GameObject> _unlockAdReadyLabel;
  std::vector<MapPackSO*> mappacks;  // owned by the bundle content
  Ref<TextGraphic> curAuthorT, curLevelT, curBundleT;
  Ref<TextGraphic> curBundleNameT;
  Ref<AnimatedContainer> _selectMapContainer, _selectMapBundleContainer, _showBundlesContainerBtn,
      _randomMapControlsContainer, _soloPanel, _masterSoloPanel, _challengeTgl, _percentageContainer;
  bool isPlaying = false;
  int32_t cpackid = 0;
  int32_t cmapid = 0;
  PlayerInputActions inputs;
  RoutineHandle mapRecreationC;
  Ref<GameObject> easterPanel, easterStartBtn;
  int32_t easterclicks = 0;

  Ref<MapPickerInfo> pickerInfo;  // the chooser's extra labels and the challenge toggle
  StructureContent* content = nullptr;
  BundleContent* bundles = nullptr;  // the premade bundles and terrains, read at start
  std::string currentMapName;
  int framesBeforeArming = 4;
  // Arm whatever stands four frames after creation (the game as played; scripted worlds that
  // place and arm their own blocks switch it off).
  bool armAtCreation = true;
  // Blocks one map may hold: several times the largest premade map.
  static constexpr size_t kMaxBlocks = 20000;

  ~MapManager() override;
  void Awake() override;
  void OnEnable() override { inputs.Enable(); }
  void OnDisable() override { inputs.Disable(); }

  // ---- bundles and maps ----
  const std::vector<MapPackSO*>& GetBundles() const { return mappacks; }
  MapPackSO* CurrentPack() const;
  const MapTemplate* CurrentTemplate() const;
  bool CurrentPackUnlocked() const;

  void ShowMapBundles();
  void NextPackID(bool next);
  void SwitchToPack(int packID);
  void SelectMapBundle();
  void NextMapID(bool next);
  void OpenLevelsView();
  void TryPickMap();
  void OpenRandomPremadeMap();
  void RefreshMapPickerUI();
  void ResetForMP();

  void RecreateMapBundle();
  void RecreateMap();
  void RefreshPurchaseBtn();

  void StartSelectedLevel();
  void StartSelectedLevel_Mechanic();
  void WatchAdForFreeUse();
  void GrantFreeUse();
  bool CanRestart() const { return CurrentPackUnlocked(); }
  bool IsPlaying() const { return isPlaying; }
  // Builds the map again and starts it three frames later (the restart of a level).
  void RetryLevel();

  // ---- the current map ----
  // The parent for everything spawned in play; never null ("Null parent map" and an empty one
  // when there is no map).
  GameObject* GetMapTransform();
  // The same through the instance; null only without a map manager.
  static GameObject* MapRoot() { return instance ? instance->GetMapTransform() : nullptr; }
  GameObject* GetNewEmptyMap();
  void DestroyCurMap();
  MapInstance* GetCurrentMapInstance() const;
  MapCompaign* GetCurrentMapCampaign() const;
  // What the preview camera should circle: the current map, else the bundle preview on show.
  GameObject* ShownObject() const;
  // Blocks standing under the current map's root (its barrels and spawned objects left out).
  int BlocksOnMap() const;

  // ---- hidden preview mode ----
  void ClickEasterBtn();
  void StartEaster();

  // Destroys the old map, clears the registry and builds the map's blocks under a fresh root;
  // a few frames later the registry arms them. False with `error` on a malformed map.
  bool LoadMap(const nlohmann::json& map, const std::string& sourceName, std::string& error);
  bool LoadMapFile(const std::string& path, std::string& error);
  // Reads and checks a map (every field's type and range, block and material names, positions
  // inside the world) without building it. False with "<source>: <place>: <fault>".
  static bool ReadMap(const nlohmann::json& map, const std::string& source, const StructureContent& content,
                      MapData& out, std::string& error);
  bool armed() const { return armed_; }
  // The map routine has finished building (the copy stands; arming follows a few frames later).
  bool building() const { return mapRecreationC.IsRunning(); }
  // A copy of a template's blocks under `parent`, for show only (no bodies, never registered).
  GameObject* BuildPreview(const MapTemplate& t, const std::string& name);

 private:
  void HideBundlePreviews();
  Routine ArmLater();
  Routine BundleRoutine();
  Routine MapRoutine();
  Routine RetryRoutine();
  Routine EasterRoutine();
  RoutineHandle arming_, bundleRoutine_, retryRoutine_, easterRoutine_;
  bool armed_ = false;
};

}  // namespace qorm
