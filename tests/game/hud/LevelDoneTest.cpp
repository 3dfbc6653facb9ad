// The level-done timer and the finish-level button, in the assembled game.
#include "HudFixture.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "game/flow/GameManager.h"
#include "game/maps/CampaignManager.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/weapons/Gun.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {
namespace {

class LevelDone : public HudTest {
 protected:
  void Start(bool campaign) {
    Build();
    cm = CampaignManager::instance;
    ASSERT_TRUE(cm);
    cm->playingCampaign = campaign;
    dm = DebriManager::instance;
    ASSERT_TRUE(dm);
    ASSERT_GT(dm->totalDestructables, 10);
    btn = dm->finishLevelBtn.Get();
    ASSERT_TRUE(btn);
    GameManager::Instance->ChangeSpeedLevel(true);  // full speed: fewer frames per game second
    GameManager::Instance->ChangeSpeedLevel(true);
    GameManager::Instance->ChangeSpeedLevel(true);
  }
  void BreakOne() {
    for (auto& d : dm->destructableList)
      if (Destructable* b = d.Get(); b && b->destroyable) {
        b->BreakApart();
        break;
      }
    Frames(2);
  }
  bool Shown() const { return btn->isVisible() || btn->isShowing(); }
  DebriManager* dm = nullptr;
  AnimatedContainer* btn = nullptr;
  CampaignManager* cm = nullptr;
};

TEST_F(LevelDone, TheFinishButtonComesTenQuietSecondsAfterTheLastBreak) {
  Start(true);
  EXPECT_FALSE(Shown());
  BreakOne();
  GameSeconds(6);
  EXPECT_FALSE(Shown());
  BreakOne();  // the count starts again
  GameSeconds(6);
  EXPECT_FALSE(Shown()) << "ten seconds count from the last change of the destroyed share";
  GameSeconds(4.5f);
  EXPECT_TRUE(Shown());

  // Its click ends the level: the button goes, the best share is written, the campaign is told.
  PressKey(Key::Escape);  // free the pointer to click
  Click(At(Find("FinishLevel()")));
  Frames(20);
  EXPECT_TRUE(btn->isHidden());
  EXPECT_FALSE(cm->playingCampaign) << "the campaign ended the level";
  EXPECT_EQ(Prefs::GetInt(cm->TriesKey(), 0), 1) << "one try stored";
  EXPECT_EQ(dm->progressBestT->text(), DebriManager::FloatToPrecent(dm->mapProgress()));
  EXPECT_NE(dm->progressBestT->text(), "0.0%");
}

TEST_F(LevelDone, NeverOutsideACampaignLevelNorWhileCampaignWeaponsRemain) {
  Start(false);
  BreakOne();
  GameSeconds(12);
  EXPECT_FALSE(Shown()) << "sandbox";

  Weaponry* w = Weaponry::instance;
  ASSERT_TRUE(w);
  cm->playingCampaign = true;
  w->guns.front()->amountCampaign = 1;
  BreakOne();
  GameSeconds(21);
  EXPECT_FALSE(Shown()) << "weapons left";
  w->guns.front()->amountCampaign = 0;  // the last shot is spent: the next ten-second look shows it
  BreakOne();
  GameSeconds(10.5f);
  EXPECT_TRUE(Shown());
}

}  // namespace
}  // namespace qorm::testing
