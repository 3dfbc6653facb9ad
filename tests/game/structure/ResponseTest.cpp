// The explosion response of blocks and pieces, and burning.
#include "StructureFixture.h"
#include "engine/fire/Flammable.h"
#include "game/structure/ExplosionRigid.h"

namespace qorm::testing {

TEST_F(StructureTest, BlockAnswersFalseAndBreaks) {
  Destructable* d = Block("Cube", "Stone", {0, 10, 0}, true);
  d->disconnected = true;
  // The change is made on a copy, because the material belongs to the shared content and other
  // blocks of stone would lose their connections too.
  MaterialType loose = *d->materialType;
  loose.connectionMultiplier = 0;
  d->materialType = &loose;
  Arm();
  Frames(1);
  auto* r = d->GetComponent<ExplosionRigid>();
  ASSERT_TRUE(r->reactionsReady());
  // For a block, Proceed does the breaking itself and answers false. The cleared destroyable flag
  // shows that the break has happened.
  EXPECT_FALSE(r->Proceed());
  EXPECT_FALSE(d->destroyable);
}

TEST_F(StructureTest, PieceWeakensItsJointsOnceThenAnswersTrue) {
  Destructable* d = Block("Cube", "Stone", {0, 10, 0}, true);
  Arm();
  const std::vector<Ref<GameObject>> pieces = d->debri_list;  // the block goes at the frame's end
  d->BreakApart();
  Frames(1);
  // A piece with a joint of its own.
  GameObject* piece = nullptr;
  for (auto& p : pieces)
    if (p && p->GetComponent<FixedJoint>()) piece = p.Get();
  // Pieces may have come out without a joint. Then the first is tied to the last, so there is
  // always a break force to measure.
  if (!piece) {
    piece = pieces.front().Get();
    piece->GetComponent<Connector>()->ConnectWithObj(pieces.back().Get());
  }
  FixedJoint* j = piece->GetComponent<FixedJoint>();
  ASSERT_TRUE(j);
  const float before = j->breakForce();
  auto* r = piece->GetComponent<ExplosionRigid>();
  // The first call cuts the joint to a fifth and answers false, and later calls answer true and
  // leave it alone. A force of 100 would become 20 and stay 20, not drop to 4.
  EXPECT_FALSE(r->Proceed());
  EXPECT_FLOAT_EQ(j->breakForce(), before * 0.2f);
  EXPECT_TRUE(r->Proceed());
  EXPECT_FLOAT_EQ(j->breakForce(), before * 0.2f);
  // A stone piece is not set alight.
  EXPECT_FALSE(piece->GetComponent<Flammable>());
}

TEST_F(StructureTest, FrozenPieceWakesOnProceed) {
  Destructable* d = Block("Cube", "Stone", {0, 10, 0}, true);
  Arm();
  const std::vector<Ref<GameObject>> pieces = d->debri_list;
  d->BreakApart();
  Frames(1);
  Debri* piece = pieces.front()->GetComponent<Debri>();
  piece->Freeze();
  // The entry is added by hand so that the test can see waking remove the piece from the frozen
  // list as well as make its body move again.
  dm()->debrisFrozenList.emplace_back(piece);
  EXPECT_TRUE(piece->myrigidbody->isKinematic());
  piece->GetComponent<ExplosionRigid>()->Proceed();
  EXPECT_FALSE(piece->frozen);
  EXPECT_FALSE(piece->myrigidbody->isKinematic());
  EXPECT_TRUE(dm()->debrisFrozenList.empty());
  piece->Unfreeze();  // not frozen: nothing
  EXPECT_FALSE(piece->frozen);
}

TEST_F(StructureTest, BurnTimingsAndStagedFire) {
  Destructable* d = Block("Cube", "Wood", {0, 10, 0}, true);
  // The fire set-up is not there right after creation, so one frame runs before the components are
  // read.
  Frames(1);
  auto* r = d->GetComponent<ExplosionRigid>();
  auto* f = d->GetComponent<Flammable>();
  ASSERT_TRUE(r->setupFlammable);
  ASSERT_TRUE(f);
  // Resolution 3: v = 1; start in 0.8..1.1 x 2.25, length in 0.8..1.1 x 1.75.
  EXPECT_GE(f->burnOutStart, 0.8f * 2.25f - 1e-4f);
  // The times are random within a range, so only the bounds can be checked: 1.8 to 2.475 s for the
  // start and 1.4 to 1.925 s for the length, with a little room for rounding.
  EXPECT_LE(f->burnOutStart, 1.1f * 2.25f + 1e-4f);
  EXPECT_GE(f->burnOutLength, 0.8f * 1.75f - 1e-4f);
  EXPECT_LE(f->burnOutLength, 1.1f * 1.75f + 1e-4f);
  r->SetOnFire(0.5f, false);
  EXPECT_FALSE(f->onFire());
  // Without ignition the call only moves the burn clock forward by the given share of
  // burnOutStart, so a start of 2 s would give 1 s.
  EXPECT_NEAR(f->timeOnFire, f->burnOutStart * 0.5f, 1e-5);
}

TEST_F(StructureTest, BurntBlockIsCountedOnceAndTakesTheBurntLook) {
  Destructable* d = Block("Cube", "Wood", {0, 10, 0}, true);
  Arm();
  auto* r = d->GetComponent<ExplosionRigid>();
  r->SetOnFire(0, true);
  ASSERT_TRUE(d->GetComponent<Flammable>()->onFire());
  // Start and length together reach at most 2.475 + 1.925 = 4.4 s, so 8 s covers the longest
  // possible burn.
  GameSeconds(8);
  EXPECT_EQ(dm()->burntBlockAmount, 1);
  EXPECT_FALSE(r->burnable);
  EXPECT_FALSE(d->GetComponent<Flammable>());
  // The first burn removed the Flammable component, so it has to be set up again before the block
  // can be lit.
  r->SetupFlamable();  // a new fire simulation; counted once all the same
  r->SetOnFire(0, true);
  GameSeconds(8);
  EXPECT_EQ(dm()->burntBlockAmount, 1);
}

}  // namespace qorm::testing
