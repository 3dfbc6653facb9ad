#pragma once
// The registry of the structure on the current map: standing blocks, tracked, simulated and
// frozen pieces, the debris limit, the freezer, and the destroyed share ("progress").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Debri;
class Destructable;
class TextGraphic;
class AnimatedContainer;
class Rigidbody;

class DebriManager : public Component {
  QORM_COMPONENT(DebriManager)
 public:
  static DebriManager* instance;

  int32_t destructionResolution = 3;
  Ref<AnimatedContainer> finishLevelBtn;
  bool interpolate = false;
  bool freezeBodies = true;
  float freezeCheckFrequency = 5;
  float freezeSleepOffset = 0.1f;
  int32_t maxJointsPerBody = 2;
  float connectionForce = 2000;
  float debriConnectionForceMultiplier = 0.1f;
  std::vector<Ref<Debri>> debrisList;
  std::vector<Ref<Debri>> debrisActiveList;
  std::vector<Ref<Destructable>> destructableList;
  std::vector<Ref<Debri>> debrisFrozenList;
  int32_t maxDebris = 1500;
  int32_t totalDestructables = 0;
  std::vector<Ref<GameObject>> demolishedPrefabsList;
  std::vector<Ref<GameObject>> demolishedSingleMatPrefabsList;
  bool freezerStarted = false;
  bool rigidsAmountWasUpdated = false;
  bool progressWasUpdated = false;
  Ref<TextGraphic> objectsAmount, debrisT, blocksT, frozT;
  Ref<TextGraphic> progressT, progressT2;
  Ref<TextGraphic> progressBestT;
  float freezeY = 6;
  bool replaceDebri = false;
  float minDestrY = 1000, maxDestrY = -100;
  bool reqDestrutableUpd = false;
  bool demolishedCreated = false;
  int32_t burntBlockAmount = 0, burntDebriAmount = 0;

  DebriManager();
  DebriManager(const DebriManager& o);
  ~DebriManager() override;
  void Awake() override;
  void Start() override;

  // Registry.
  int32_t DestructableApprove(Destructable* destr);
  void RemoveDestructable(Destructable* destr);
  int32_t DebriApprove(Debri* debr, bool activated);
  void DeactivateDebri(Debri* debr);
  void RemoveFromForzen(Debri* debr);
  void RemoveDebri(Debri* debr);

  // Level set-up.
  void ClearAll();
  void RequiresDestructableUpdate();
  void SetDestructables();
  GameObject* GetDemolishedBlockPrefab();
  GameObject* GetDemolishedBlockPrefabSingleMat();
  // A template cut for this block's shape (any template when none is), drawn uniformly.
  GameObject* GetDemolishedBlockPrefabFor(const Destructable* destr, bool singleMaterial);

  // Progress and level end.
  float mapProgress() const;
  static std::string FloatToPrecent(float ratio);
  void FinishLevelButtonSetActive(bool act);
  void FinishLevel();
  // The level-done timer: the finish button shows once the standing count has not fallen for
  // ten game seconds and the campaign's weapons are spent.
  void RestartLevelDoneTimer();
  bool levelDoneTimerRunning() const { return levelDoneTimer_.IsRunning(); }
  static constexpr float kLevelDoneSeconds = 10;

  int32_t GetDestroyedAmount() const;
  int32_t GetDebrisAmount() const { return static_cast<int32_t>(debrisList.size()); }
  glm::vec3 GetRandomBlockPos() const;

  void ResetBurntStat() { burntBlockAmount = burntDebriAmount = 0; }
  void NewBurntBlock() { ++burntBlockAmount; }
  void NewBurntDebri() { ++burntDebriAmount; }
  int32_t GetBurntBlocksAmount() const { return burntBlockAmount; }
  int32_t GetBurntDebrisAmount() const { return burntDebriAmount; }

  void SetNewFreezeDebris(bool newVal) { freezeBodies = newVal; }
  void CheckForDebrisOverLimit();
  void SwitchInterpolationMode();
  std::vector<Rigidbody*> GetAllRigidbodies() const;

  // Pending end-of-frame updates (coalesced).
  void RequestCountLabels();
  void RequestProgressUpdate();
  int labelUpdates() const { return labelUpdates_; }
  // Called with the new destroyed share at each progress update (run earnings, campaign stars).
  std::vector<std::function<void(float)>> progressListeners;
  int progressUpdates() const { return progressUpdates_; }

 private:
  void Track(Debri* debr);
  void Untrack(Debri* debr);
  Routine PrepareTemplates();
  Routine FreezerPass();
  Routine CountLabels();
  Routine ProgressUpdate();
  Routine LevelDoneTimer();
  RoutineHandle levelDoneTimer_;
  int labelUpdates_ = 0, progressUpdates_ = 0;
};

}  // namespace qorm
