// The game as played, headless: the catalogue's paging and map building, level start, the pause
// menu's freeze rules, the ways out of a run, the locked bundle and the terrain switcher.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "game/localisation/LanguageManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateEvents.h"
#include "game/flow/GameWorld.h"
#include "game/flow/Menus.h"
#include "game/maps/BundleContent.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerController.h"
#include "game/structure/DebriManager.h"
#include "game/weapons/Barrel.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {

// Builds the game with its menus in a fresh scene for each test. The tests call the managers
// directly and step frames by hand, so work that is spread over frames has to be waited for before
// it is checked.
class FlowWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the random choices repeat from run to run.
    Random::InitState(3);
    // Set before the build so that the world reads and writes this in-memory store.
    Prefs::SetCurrent(prefs.get());
    GameManager::Interpolate = false;
    PhysicsWorld::Install(scene);
    UISystem::Install(scene, nullptr).SetScreenSize(1280, 720);
    options.menus = true;
    options.startMap.clear();
    std::string error;
    ASSERT_TRUE(world.Build(scene, options, error)) << error;
    Frames(2);
  }
  void TearDown() override { Prefs::SetCurrent(nullptr); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(1.0 / 60.0);
  }
  // Until the map routine has built the map and its blocks are armed.
  void UntilArmed() {
    // The limit of 30 frames turns a map that does not get ready into a failed assertion, not a
    // hang. That assertion leaves this helper alone; the calling test goes on.
    for (int i = 0; i < 30 && (mm()->building() || !mm()->armed()); ++i) Frames(1);
    ASSERT_TRUE(mm()->armed());
  }
  MapManager* mm() { return world.mapManager; }
  GameManager* gm() { return world.gameManager; }
  // -1 tells "no map" from a map with no blocks.
  int BlocksOnMap() { return mm()->currentMap ? mm()->BlocksOnMap() : -1; }
  // The road up to a running level on map `map` of bundle 0.
  void StartMap(int map) {
    // Goes the way a player would: selecting the bundle opens its map 0, and StartMap(2) then
    // pages 0, 1, 2. The chosen map is left to arm before the level starts.
    mm()->ShowMapBundles();
    mm()->SelectMapBundle();
    for (int i = 0; i < map; ++i) mm()->NextMapID(true);
    UntilArmed();
    mm()->StartSelectedLevel();
    Frames(2);
    ASSERT_TRUE(mm()->IsPlaying());
  }

  // Declared first and so destroyed last, after the scene and the world that used it.
  std::unique_ptr<PrefsStore> prefs = PrefsStore::OpenInMemory();
  Scene scene;
  GameWorld world;
  GameWorldOptions options;
};

TEST_F(FlowWorld, TheGameOpensOnTheMainMenuWithTheFirstBundlesPreviewBehind) {
  ASSERT_NE(world.menus, nullptr);
  EXPECT_TRUE(world.menus->mainMenu->isVisible());
  EXPECT_TRUE(world.menus->bundleChooser->isHidden());
  EXPECT_TRUE(world.menus->pause->isHidden());
  EXPECT_TRUE(world.menus->playing->isHidden());
  MapPackSO* pack = mm()->CurrentPack();
  ASSERT_NE(pack, nullptr);
  // Stops here if the preview is gone, since the next lines dereference it.
  ASSERT_TRUE(pack->previewObject_OnScene);
  EXPECT_TRUE(pack->previewObject_OnScene->activeSelf());
  EXPECT_EQ(mm()->ShownObject(), pack->previewObject_OnScene.Get());
  EXPECT_EQ(mm()->currentMap.Get(), nullptr);
  EXPECT_TRUE(PlayerController::instance->InMapPreview());
  EXPECT_TRUE(world.debriManager->destructableList.empty()) << "the preview is for show, not a level";
}

TEST_F(FlowWorld, PagingWrapsAroundAndEveryMapShownIsBuiltInFull) {
  const int bundles = static_cast<int>(mm()->mappacks.size());
  ASSERT_GE(bundles, 1);
  mm()->ShowMapBundles();
  // From bundle 0 a step back lands on the last one and a step forward returns to 0. With a single
  // bundle both are 0.
  mm()->NextPackID(false);
  EXPECT_EQ(mm()->cpackid, bundles - 1);
  mm()->NextPackID(true);
  EXPECT_EQ(mm()->cpackid, 0);
  Frames(1);
  EXPECT_TRUE(mm()->CurrentPack()->previewObject_OnScene->activeSelf());

  mm()->SelectMapBundle();
  const int maps = static_cast<int>(mm()->CurrentPack()->maps.size());
  mm()->NextMapID(false);
  EXPECT_EQ(mm()->cmapid, maps - 1);
  mm()->NextMapID(true);
  EXPECT_EQ(mm()->cmapid, 0);
  // The map is built over several frames, so its blocks can be counted only after this.
  UntilArmed();
  const MapTemplate* t = mm()->CurrentTemplate();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(BlocksOnMap(), t->blockCount);
  EXPECT_EQ(static_cast<int>(world.debriManager->destructableList.size()), t->blockCount);
  EXPECT_EQ(world.debriManager->totalDestructables, t->blockCount) << "armed";
  EXPECT_FALSE(mm()->CurrentPack()->previewObject_OnScene->activeSelf()) << "the preview leaves with the map";
  // 2000 is the base force when no preference is stored; the map's own factor scales it, so a
  // factor of 1.5 gives 3000.
  EXPECT_FLOAT_EQ(world.debriManager->connectionForce, 2000 * t->instance->connectionForceMult);
  EXPECT_FLOAT_EQ(gm()->GetHealthMultiplier(), t->instance->objectHealth);

  // Back to the bundles: the map goes, the preview returns.
  mm()->ShowMapBundles();
  // The old map is checked a little later, when its removal has gone through.
  Frames(2);
  EXPECT_EQ(mm()->currentMap.Get(), nullptr);
  EXPECT_TRUE(world.debriManager->destructableList.empty());
  EXPECT_TRUE(mm()->CurrentPack()->previewObject_OnScene->activeSelf());
}

TEST_F(FlowWorld, AMapsOwnBarrelsStandWithItAndGoWithIt) {
  MapPackSO* pack = mm()->mappacks[0];
  int withBarrels = -1;
  // Stops at the first map that has barrels, as the second condition fails once an index is found.
  for (size_t i = 0; i < pack->maps.size() && withBarrels < 0; ++i)
    if (!pack->maps[i].barrels.empty()) withBarrels = static_cast<int>(i);
  ASSERT_GE(withBarrels, 0);
  mm()->ShowMapBundles();
  mm()->SelectMapBundle();
  for (int i = 0; i < withBarrels; ++i) mm()->NextMapID(true);
  UntilArmed();
  auto barrels = [&] {
    int n = 0;
    // Looks at the map's direct children, and gives 0 when there is no map.
    if (GameObject* m = mm()->currentMap.Get())
      for (Transform* c : m->transform().children()) n += c->gameObject()->GetComponent<Barrel>() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(barrels(), static_cast<int>(pack->maps[static_cast<size_t>(withBarrels)].barrels.size()));
  EXPECT_EQ(BlocksOnMap(), pack->maps[static_cast<size_t>(withBarrels)].blockCount);
  mm()->NextMapID(true);
  UntilArmed();
  // The count has to match the next map's own list, which may well be empty.
  EXPECT_EQ(barrels(), static_cast<int>(pack->maps[static_cast<size_t>(withBarrels + 1)].barrels.size()));
}

TEST_F(FlowWorld, TheStoredConnectionForceScalesTheJoints) {
  // Stored after the world is built but before the map is, so the force has to be read when a map
  // is made ready and not just at startup.
  Prefs::SetFloat("ConnectionForce", 3000);
  mm()->ShowMapBundles();
  mm()->SelectMapBundle();
  UntilArmed();
  EXPECT_FLOAT_EQ(world.debriManager->connectionForce, 3000 * mm()->GetCurrentMapInstance()->connectionForceMult);
  // Passes if the key is absent or still holds 3000; a scaled value written back would fail.
  EXPECT_FALSE(Prefs::HasKey("ConnectionForce") && Prefs::GetFloat("ConnectionForce", 0) != 3000) << "read only";
}

TEST_F(FlowWorld, StartingALevelLeavesThePreviewAndShowsThePlayInterface) {
  StartMap(1);
  // Gives the menu containers time to finish their change before they are asked whether they are
  // visible or hidden.
  Frames(20);
  EXPECT_FALSE(PlayerController::instance->InMapPreview());
  EXPECT_TRUE(GameStateEvents::Instance->isInGamePlay);
  EXPECT_TRUE(world.menus->playing->isVisible());
  EXPECT_TRUE(world.menus->catalogue->isHidden());
  EXPECT_TRUE(world.menus->mainMenu->isHidden());
  // Space in play is no longer a pick.
  mm()->TryPickMap();
  EXPECT_TRUE(mm()->IsPlaying());
}

TEST_F(FlowWorld, PauseKeepsAFreezeThePlayerSetAndRestoresTheSpeedOtherwise) {
  // Behind the menus there is no run to pause.
  gm()->PauseMenu();
  EXPECT_TRUE(world.menus->pause->isHidden());

  StartMap(0);
  // Starting from a known level makes the step up end at 4, the level whose speed is expected
  // after the pause.
  gm()->curSpeedState = 3;
  gm()->ChangeSpeedLevel(true);  // level 4
  gm()->PauseMenu();
  EXPECT_TRUE(gm()->timeFreeze);
  EXPECT_EQ(Time::timeScale(), 0);
  gm()->PauseMenu();  // twice does nothing
  // A second PauseMenu that took the pause's own freeze for the player's would leave the game
  // frozen after this.
  gm()->Continue();
  Frames(20);
  EXPECT_FALSE(gm()->timeFreeze);
  EXPECT_NEAR(Time::timeScale(), GameManager::SpeedOfLevel(4), 1e-4);
  EXPECT_TRUE(world.menus->pause->isHidden());

  // Here the freeze comes first, so Continue has to close the menu without lifting it.
  gm()->SetTimeFreeze(true);
  gm()->PauseMenu();
  gm()->Continue();
  Frames(20);
  EXPECT_TRUE(gm()->timeFreeze) << "a freeze set before the pause survives it";
}

TEST_F(FlowWorld, EachWayOutOfARunRecordsItOnceAndZeroesTheCounters) {
  // Pairs a label for the failure trace with a pointer to the member function that leaves the run,
  // so that the three ways go through the same checks.
  struct Way {
    const char* name;
    void (GameManager::*leave)();
  } ways[] = {{"main menu", &GameManager::BackToMainMenu},
              {"maps", &GameManager::BackToMapsMenu},
              {"restart", &GameManager::RestartLevel}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    StartMap(0);
    // The counters start from values other than zero, so that a zero afterwards proves a reset.
    Weaponry::instance->totalShots = 5;
    world.debriManager->burntBlockAmount = 2;
    world.debriManager->burntDebriAmount = 3;
    // The ways share one world and the total keeps growing, so it is read anew in each round.
    const int before = gm()->runsRecorded();
    gm()->PauseMenu();
    (gm()->*w.leave)();
    EXPECT_EQ(gm()->runsRecorded(), before + 1);
    EXPECT_EQ(Weaponry::instance->totalShots, 0);
    EXPECT_EQ(world.debriManager->burntBlockAmount, 0);
    EXPECT_EQ(world.debriManager->burntDebriAmount, 0);
    EXPECT_FALSE(gm()->timeFreeze);
    Frames(30);
    EXPECT_TRUE(world.menus->pause->isHidden());
    // Leaving the catalogue for the main menu afterwards records nothing more.
    if (w.leave != &GameManager::RestartLevel) {
      // The run is already over, so this call must not count it a second time.
      gm()->BackToMainMenu();
      EXPECT_EQ(gm()->runsRecorded(), before + 1);
      EXPECT_TRUE(PlayerController::instance->InMapPreview());
    } else {
      // After a restart a run is going on again, so the total is not compared on this path; the
      // test checks that play resumes and then goes to the main menu.
      Frames(10);
      EXPECT_TRUE(mm()->IsPlaying()) << "the restart starts the map again";
      gm()->BackToMainMenu();
    }
    Frames(30);
  }
}

TEST_F(FlowWorld, BackToTheMapsFromARunShowsTheMapAgainWithThePointerLeftFree) {
  StartMap(2);
  gm()->PauseMenu();
  Frames(30);
  // Called from the pause menu, so the pause has to be undone along with the run.
  gm()->BackToMapsMenu();
  Frames(30);
  EXPECT_TRUE(world.menus->catalogue->isVisible());
  EXPECT_TRUE(world.menus->mapChooser->isVisible());
  EXPECT_TRUE(world.menus->mainMenu->isHidden());
  // The chooser comes back to the map that was played, not to the first one.
  EXPECT_EQ(mm()->cmapid, 2);
  EXPECT_FALSE(mm()->IsPlaying());
  EXPECT_TRUE(PlayerController::instance->cursorIsVisible);
  EXPECT_TRUE(PlayerController::instance->InMapPreview());
  // The map is shown afresh, and it has to be whole again before its blocks are compared with the
  // template.
  UntilArmed();
  EXPECT_EQ(BlocksOnMap(), mm()->CurrentTemplate()->blockCount);
}

TEST_F(FlowWorld, ALockedBundleShowsItsPanelAndNeverStartsWithoutTheAdvert) {
  int locked = -1;
  // Runs through the whole list, so with several locked bundles the last one is used.
  for (size_t i = 0; i < mm()->mappacks.size(); ++i)
    if (!mm()->mappacks[i]->isUnlocked()) locked = static_cast<int>(i);
  if (locked < 0) {  // every bundle is owned in this content: lock the last one
    locked = static_cast<int>(mm()->mappacks.size()) - 1;
    MapPackSO* p = mm()->mappacks.back();
    // The default flag, the purchase flag and the unlock keys are cleared together, so that none
    // of them leaves the bundle open.
    p->isDefault = false;
    p->isPurchased = false;
    p->unlockKeys.clear();
  }
  mm()->ShowMapBundles();
  mm()->SwitchToPack(locked);
  mm()->SelectMapBundle();
  // A locked bundle's map is still built and armed for viewing; it is the start that is refused.
  UntilArmed();
  EXPECT_TRUE(mm()->_purchaseReq->activeSelf());
  EXPECT_FALSE(mm()->_unlockAdReadyLabel->activeSelf()) << "no advert is ready";
  mm()->StartSelectedLevel();
  Frames(5);
  EXPECT_FALSE(mm()->IsPlaying());
  EXPECT_FALSE(GameStateEvents::Instance->isInGamePlay);
  EXPECT_TRUE(PlayerController::instance->InMapPreview());
  EXPECT_FALSE(mm()->CanRestart());

  // The advert's reward buys the bundle and starts the map.
  mm()->GrantFreeUse();
  Frames(2);
  EXPECT_TRUE(mm()->IsPlaying());
  // The purchase is also stored under the bundle's own key, not just held in memory.
  EXPECT_TRUE(Prefs::HasKey(mm()->CurrentPack()->MarkerKey()));
  EXPECT_TRUE(mm()->CanRestart());
}

TEST_F(FlowWorld, TheTerrainSwitcherWrapsAndSwapsTheBackgroundAndSky) {
  const int n = static_cast<int>(gm()->terrainPreset.size());
  ASSERT_GE(n, 3);
  // A Ref turns false when its object is destroyed, which a plain pointer could not show.
  Ref<GameObject> first = gm()->currentTerrain;
  ASSERT_TRUE(first);
  // Kept as a copy, since the settings it comes from change with the terrain.
  const glm::vec3 sky0 = Renderer::settings().skyTop;
  gm()->SwitchTerrain(false);
  EXPECT_EQ(gm()->curTerID, n - 1);
  // The old terrain is checked after a frame, by when its destruction has taken effect.
  Frames(1);
  EXPECT_FALSE(first) << "the old terrain is destroyed";
  EXPECT_NE(gm()->currentTerrain.Get(), nullptr);
  EXPECT_EQ(gm()->currentTerrain->transform().position(), glm::vec3(-1024, 0.5f, -1024));
  EXPECT_NE(Renderer::settings().skyTop, sky0);
  // The label starts out with the Chinese name. After the language change below it shows the other
  // name at once, with no frame in between.
  EXPECT_EQ(gm()->terrainNameСT->text(), gm()->terrainPreset[static_cast<size_t>(n - 1)].NameCN);
  LanguageManager::Instance->ChangeLanguageToENG();  // the name follows the language
  EXPECT_EQ(gm()->terrainNameСT->text(), gm()->terrainPreset[static_cast<size_t>(n - 1)].Name);
  LanguageManager::Instance->ChangeLanguageToCN();
  gm()->SwitchTerrain(true);
  EXPECT_EQ(gm()->curTerID, 0);
  // Wrapping from the last preset to 0 has to bring back exactly the first sky.
  EXPECT_EQ(Renderer::settings().skyTop, sky0);
}

TEST_F(FlowWorld, TheMapRootIsNeverNull) {
  EXPECT_EQ(mm()->currentMap.Get(), nullptr);
  GameObject* root = mm()->GetMapTransform();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "BuilderMapParent");
  // A second call returns the same object, so asking for the root does not pile up new ones, even
  // while no map is shown.
  EXPECT_EQ(mm()->GetMapTransform(), root);
}

}  // namespace qorm::testing
