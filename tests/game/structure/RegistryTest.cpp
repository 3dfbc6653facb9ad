// The registry: progress, the debris limit, the freezer, trimming.
#include <set>

#include "StructureFixture.h"

namespace qorm::testing {

// Ratios are shown with one decimal up to 99.4%. From 0.995 on the text is "100%" without a
// decimal, so a nearly finished map never shows as "100.0%".
TEST(DebriManagerText, FloatToPrecent) {
  struct Case { float ratio; const char* text; } cases[] = {
      {0, "0.0%"}, {0.5f, "50.0%"}, {0.25f, "25.0%"}, {0.994f, "99.4%"}, {0.995f, "100%"}, {1, "100%"},
      {0.123f, "12.3%"}};
  for (auto& c : cases) EXPECT_EQ(DebriManager::FloatToPrecent(c.ratio), c.text) << c.ratio;
}

class RegistryTest : public StructureTest {
 protected:
  // Makes a piece without breaking a block, so a test decides how many pieces exist and in which
  // order they ask for approval.
  Debri* Piece(glm::vec3 pos = {0, 1, 0}) {
    GameObject* go = scene.CreateObject("piece");
    go->transform().SetPosition(pos);
    return go->AddComponent<Debri>();
  }
};

// With no blocks registered the total is 0, and progress must come out as a plain 0 instead of the
// NaN that 0 / 0 gives.
TEST_F(RegistryTest, ProgressWithoutLevelIsZeroNotADivisionByZero) {
  EXPECT_EQ(dm()->totalDestructables, 0);
  EXPECT_EQ(dm()->mapProgress(), 0.0f);
}

TEST_F(RegistryTest, LimitAlternatesReplaceAndRefuse) {
  dm()->maxDebris = 4;
  // With the freezer off, pieces stay in the active list, which keeps the size check below exact.
  dm()->freezeBodies = false;
  std::vector<Debri*> first;
  for (int i = 0; i < 4; ++i) {
    first.push_back(Piece());
    // Below the limit, approval returns the place of the piece in the list, here 0 to 3.
    EXPECT_EQ(dm()->DebriApprove(first.back(), false), i);
  }
  // At the limit the answers take turns: the fifth piece replaces an older one, the sixth is
  // refused with -1, the seventh replaces and the eighth is refused. The active list stays at four
  // throughout.
  const bool expectReplace[4] = {true, false, true, false};
  for (bool replace : expectReplace) {
    Debri* d = Piece();
    first.push_back(d);
    const int id = dm()->DebriApprove(d, false);
    EXPECT_EQ(id != -1, replace);
    EXPECT_EQ(dm()->debrisActiveList.size(), 4u);
  }
  // Two simulated pieces were dropped and dissolve.
  int dissolving = 0;
  for (Debri* d : first) dissolving += d->dissolving() ? 1 : 0;
  EXPECT_EQ(dissolving, 2);
  EXPECT_EQ(dm()->debrisList.size(), 4u);
}

TEST_F(RegistryTest, LimitOfOneRefusesEverythingAndStartsNoFreezer) {
  // A limit of one does not alternate. Once the first piece holds the only place, each later one
  // gets -1, and a refused piece must not start the freezer again.
  dm()->maxDebris = 1;
  EXPECT_EQ(dm()->DebriApprove(Piece(), false), 0);
  GameSeconds(1);  // the pass the first piece started is over
  ASSERT_FALSE(dm()->freezerStarted);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dm()->DebriApprove(Piece({0, 20, 0}), false), -1);
  EXPECT_FALSE(dm()->freezerStarted);
}

TEST_F(RegistryTest, LoweringTheLimitDissolvesTheOldest) {
  std::vector<Debri*> pieces;
  for (int i = 0; i < 900; ++i) {
    pieces.push_back(Piece());
    // The caller stores the returned place in listID. Trimming sets it back to -1, which the loop
    // below uses to tell dropped pieces from kept ones.
    pieces.back()->listID = dm()->DebriApprove(pieces.back(), false);
  }
  dm()->maxDebris = 500;
  dm()->CheckForDebrisOverLimit();
  for (int i = 0; i < 900; ++i) {
    // 900 pieces against a limit of 500 leave 400 too many, and these come from the front of the
    // list, so exactly indices 0 to 399 dissolve.
    EXPECT_EQ(pieces[static_cast<size_t>(i)]->dissolving(), i < 400) << i;
    EXPECT_EQ(pieces[static_cast<size_t>(i)]->listID == -1, i < 400) << i;
  }
  EXPECT_EQ(dm()->debrisList.size(), 500u);
  // The list has 500 entries, and the set built from it must equal 500 distinct pieces, so no
  // piece can be listed twice.
  std::set<Debri*> tracked;
  for (auto& r : dm()->debrisList) tracked.insert(r.Get());
  EXPECT_EQ(tracked, std::set<Debri*>(pieces.begin() + 400, pieces.end()));  // the newest 500, each once
  // A trimmed entry whose piece is already gone is skipped.
  scene.DestroyImmediate(pieces[450]->gameObject());
  dm()->maxDebris = 400;
  dm()->CheckForDebrisOverLimit();
}

TEST_F(RegistryTest, FreezerFreezesStillPiecesBelowTheLineOnly) {
  dm()->maxDebris = 20;
  // The line at 6 lies between the two groups, at heights 1 and 10. The limit of 20 is well above
  // the eight pieces, so only freezing can change the lists.
  dm()->freezeY = 6;
  std::vector<Debri*> low, high;
  for (int i = 0; i < 4; ++i) {
    low.push_back(Piece({static_cast<float>(i), 1, 0}));
    high.push_back(Piece({static_cast<float>(i), 10, 0}));
  }
  for (int i = 0; i < 4; ++i) {
    low[static_cast<size_t>(i)]->listID = dm()->DebriApprove(low[static_cast<size_t>(i)], false);
    high[static_cast<size_t>(i)]->listID = dm()->DebriApprove(high[static_cast<size_t>(i)], false);
  }
  EXPECT_TRUE(dm()->freezerStarted);
  GameSeconds(1.0f);
  for (Debri* d : low) EXPECT_TRUE(d->frozen);
  for (Debri* d : high) EXPECT_FALSE(d->frozen);
  // A frozen piece moves from the active list to the frozen one, so the eight pieces end up split
  // four and four.
  EXPECT_EQ(dm()->debrisFrozenList.size(), 4u);
  EXPECT_EQ(dm()->debrisActiveList.size(), 4u);
}

TEST_F(RegistryTest, ArmingSetsTotalsAndFreezeLine) {
  for (float y : {0.5f, 15.5f}) Block("Cube", "Stone", {y * 3, y, 0}, true);
  Arm();
  EXPECT_EQ(dm()->totalDestructables, 2);
  // The blocks stand at 0.5 and 15.5, which is 15 apart, so the line comes to 15 / 3.75 + 1 = 5.
  EXPECT_NEAR(dm()->freezeY, 15.0f / 3.75f + 1, 1e-4);
  for (auto& r : dm()->destructableList) {
    EXPECT_TRUE(r->destroyable);
    ASSERT_TRUE(r->demolishedModel);
    // The broken model is prepared during arming and stays inactive, with its pieces already
    // listed.
    EXPECT_FALSE(r->demolishedModel->activeSelf());
    EXPECT_FALSE(r->debri_list.empty());
  }
}

TEST_F(RegistryTest, EveryShapeGetsPiecesCutForIt) {
  std::vector<Destructable*> blocks;
  const char* shapes[] = {"Cube", "Slab", "Beam", "Column", "Wedge"};
  // Stone blocks stand in the row at z = 0 and wood in the row at z = 4, with 4 between
  // neighbours, so the ten blocks stay apart.
  for (int i = 0; i < 5; ++i)
    for (const char* mat : {"Stone", "Wood"}) blocks.push_back(Block(shapes[i], mat, {i * 4.0f, 10, mat[0] == 'S' ? 0.f : 4.f}, true));
  Arm();
  for (Destructable* d : blocks) {
    ASSERT_TRUE(d->demolishedModel);
    // The copy keeps its template's marker.
    auto* info = d->demolishedModel->GetComponent<PrefracturedModel>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->blockType, d->blockType) << d->blockType->name;
    // A block of a single material needs no second one on its pieces, so the two flags must always
    // be opposites.
    EXPECT_EQ(info->twoMaterial, !d->materialType->singleMaterial);
  }
}

TEST_F(RegistryTest, BreakingUpdatesCountsAndProgressOncePerBurst) {
  std::vector<Destructable*> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(Block("Cube", "Stone", {i * 3.0f, 5, 0}, true));
  Arm();
  // These frames let the updates caused by arming finish, so they are not counted as part of the
  // burst.
  Frames(3);
  const int labelsBefore = dm()->labelUpdates(), progressBefore = dm()->progressUpdates();
  for (int i = 0; i < 2; ++i) blocks[static_cast<size_t>(i)]->BreakApart();
  // Broken blocks leave the list at once, before a frame has run. Label and progress wait for the
  // following frames, so two breaks cost one update of each: 2 of 8 gives 0.25.
  EXPECT_EQ(dm()->destructableList.size(), 6u);
  Frames(3);
  EXPECT_EQ(dm()->progressUpdates() - progressBefore, 1);
  EXPECT_EQ(dm()->labelUpdates() - labelsBefore, 1);
  EXPECT_NEAR(dm()->mapProgress(), 0.25f, 1e-6);
  EXPECT_EQ(DebriManager::FloatToPrecent(dm()->mapProgress()), "25.0%");
  EXPECT_EQ(dm()->GetDestroyedAmount(), 2);
  EXPECT_GT(dm()->GetDebrisAmount(), 0);
}

}  // namespace qorm::testing
