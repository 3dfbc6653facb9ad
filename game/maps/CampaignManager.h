#pragma once
// Campaign and sandbox play of the premade maps: level start in either mode, stars awarded as the
// destroyed share passes the map's thresholds (each paid once), the best share and every try
// stored, and the end-of-level screen.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class AnimatedContainer;
class Button;
class Image;
class MapCompaign;
class TextGraphic;
class Toggle;

class CampaignManager : public Component {
  QORM_COMPONENT(CampaignManager)
 public:
  static CampaignManager* instance;

  Ref<TextGraphic> runningProgressT;
  Ref<GameObject> endLevelCanvasSolo, endLevelCanvasMP, starsCompletionReqPanel, _firePowerLabel;
  Ref<AnimatedContainer> endLevelView, playingContainer, newRecordLabel;
  Ref<TextGraphic> levelT;
  Ref<Image> starsProgress, starsProgressPreview, levelEndStars, levelEndRecordStars;
  glm::vec4 yellowish{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  glm::vec4 redish{1, 0, 0, 1};
  Ref<Toggle> challengeModTgl;
  int32_t totalStars = 0;
  int32_t curpack = 0;
  int32_t curLevel = 0;
  bool playingCampaign = false;
  int32_t starsBefore = 0;
  Ref<TextGraphic> pregressForStarsT[3], pregressForStarsT2[3];
  Ref<TextGraphic> maxProgressT;
  Ref<Button> nextLvlBtn;
  bool anotherShotProvided = false;

  ~CampaignManager() override;
  void Awake() override;

  bool isCampaignMode() const;
  bool isCampaign() const { return playingCampaign; }
  bool LevelValid(int lvl) const { return true; }
  void SetSandboxMode();
  void StartLevel(int lvl);
  void RetryLevel();
  void NextLevel();
  void CheckPorgress(float progress);
  void MechanicLevelDone();
  void LevelDone() { MechanicLevelDone(); }
  void RefreshLevelStats();
  float maxProgress() const;
  int MapStarsThisRun() const;
  bool LevelCompletedThisRun() const;
  static std::string FloatToPrecent(float ratio);
  int GetPackStars(int packID) const;
  int StarsFarmedAllTime() const;

  // Stored keys of the level being played (P = curpack, L = curLevel).
  std::string StarsKey() const;
  std::string ProgressKey() const;
  std::string TriesKey() const;
  std::string TryKey(int n) const;
  int StoredStars() const;

  // A star bar: filled to min(max(stars, 0), 3) x 0.2, red for four stars, else yellow.
  static void DrawStarBar(Image* bar, int stars);

 private:
  Routine Loader();
  Routine RetryRoutine();
  MapCompaign* CurrentCampaign() const;
  void AwardStar(MapCompaign& c, int n);
  RoutineHandle loader_, retry_;
};

}  // namespace qorm
