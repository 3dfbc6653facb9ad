// Blocks: impact damage, breaking, the pieces they leave, model cursors and masses.
#include "StructureFixture.h"
#include "engine/fire/Flammable.h"
#include "engine/render/MeshRenderer.h"
#include "game/structure/ExplosionRigid.h"

namespace qorm::testing {

namespace {
// A contact that carries nothing but an impulse, so a test can call OnCollisionEnter directly and
// choose its strength without simulating a hit.
Collision Hit(float magnitude) {
  Collision c;
  c.impulse = glm::vec3(0, magnitude, 0);
  return c;
}
}  // namespace

TEST(BlockTypeTest, ModelCursorIsSharedAndWraps) {
  Scene scene;
  BlockType bt;
  GameObject* m[3] = {scene.CreateObject("a"), scene.CreateObject("b"), scene.CreateObject("c")};
  bt.demolishedPrefabs = {m[0], m[1], m[2]};
  bt.demolishedPrefabsSinglMat = {m[0]};
  // The first call gives index 1, not 0. The cursor then goes on to 2, wraps to 0 and comes back
  // to 1.
  EXPECT_EQ(bt.GetDemolishedModel(), m[1]);
  EXPECT_EQ(bt.GetDemolishedModel(), m[2]);
  EXPECT_EQ(bt.GetDemolishedModel(), m[0]);
  EXPECT_EQ(bt.GetDemolishedModel(), m[1]);
  // A list with one entry must give that entry wherever the cursor stands, so the index has to
  // wrap at the length of the list being read.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bt.GetSingleMatModel(), m[0]);
}

// The limit of 0.5 belongs to the damaging side and is not subtracted: a hundred hits of 0.49 cost
// nothing, while a single 0.5 costs the full 0.5. Weak contacts do not add up either, so a resting
// block is not worn down.
TEST_F(StructureTest, ImpulsesBelowHalfDoNoDamage) {
  Destructable* d = Block("Cube", "Stone", {0, 10, 0}, true);
  Arm();
  const float h = d->health;
  for (int i = 0; i < 100; ++i) d->OnCollisionEnter(Hit(0.49f));
  EXPECT_EQ(d->health, h);
  d->OnCollisionEnter(Hit(0.5f));
  EXPECT_FLOAT_EQ(d->health, h - 0.5f);

  // 100 - 60 leaves 40, so the block stands; the next hit of 50 is more than what is left. The
  // object is only marked for removal at that point, which is why d can still be read.
  d->health = 100;
  d->OnCollisionEnter(Hit(60));
  EXPECT_TRUE(d->destroyable);
  d->OnCollisionEnter(Hit(50));
  EXPECT_FALSE(d->destroyable);  // broke on the second contact
  EXPECT_TRUE(d->gameObject()->pendingDestroy());
}

// Both ways of breaking a block, a strong hit and a direct BreakApart call, must do nothing until
// blocks are armed. One frame registers the block, and Arm is left out on purpose.
TEST_F(StructureTest, UnarmedBlocksIgnoreHitsAndBreaking) {
  Destructable* d = Block("Cube", "Stone", {0, 10, 0}, true);
  Frames(1);  // registered, not armed
  const float h = d->health;
  d->OnCollisionEnter(Hit(500));
  d->BreakApart();
  EXPECT_EQ(d->health, h);
  EXPECT_FALSE(d->gameObject()->pendingDestroy());
}

TEST_F(StructureTest, RegistrationScalesHealthAndMass) {
  // The factor is set before the block exists, because it is applied when the block registers
  // during the first frame.
  gm()->SetObjectHealth(2);
  Destructable* d = Block("Column", "Metal", {0, 10, 0}, true);
  Frames(1);
  const MaterialType* m = world.content->FindMaterial("Metal");
  const BlockType* b = world.content->FindBlock("Column");
  // Health is the product of the material's health, the block's own multiplier and the game's
  // factor of 2. Mass takes a multiplier from both the material and the block, but not the health
  // factor.
  EXPECT_FLOAT_EQ(d->health, m->health * b->healthMult * 2);
  EXPECT_FLOAT_EQ(d->rb->mass(), b->mass * m->massMultiplier * b->massMultiplier);
  EXPECT_TRUE(d->GetComponent<ExplosionRigid>());
}

TEST_F(StructureTest, PiecesStartWithTheBlocksMotion) {
  Destructable* d = Block("Cube", "Wood", {0, 20, 0}, true);
  Arm();
  const glm::vec3 v(3, -2, 1), w(0.5f, 2, -1);
  d->rb->SetVelocity(v);
  d->rb->SetAngularVelocity(w);
  // The list of pieces is copied and the block held through a Ref, as the block and its own list
  // are gone after the frames below. A Ref turns false once its object is destroyed.
  std::vector<Ref<GameObject>> pieces = d->debri_list;
  Ref<Destructable> block(d);
  d->BreakApart();
  ASSERT_FALSE(pieces.empty());
  for (auto& p : pieces) {
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->activeInHierarchy());
    auto* rb = p->GetComponent<Rigidbody>();
    // Checked before any frame runs, so gravity and contacts have not yet changed the speeds
    // handed over.
    EXPECT_NEAR(glm::distance(rb->velocity(), v), 0, 1e-4);
    EXPECT_NEAR(glm::distance(rb->angularVelocity(), w), 0, 1e-4);
  }
  Frames(2);
  EXPECT_FALSE(block);  // the block is gone...
  for (auto& p : pieces) EXPECT_TRUE(p);  // ...its pieces live on
}

TEST_F(StructureTest, PieceMassesComeFromResolutionAndMaterial) {
  Destructable* d = Block("Cube", "Wood", {0, 20, 0}, true);
  Arm();
  const float wood = world.content->FindMaterial("Wood")->massMultiplier;
  // 9.5 / 3 is about 3.167, multiplied by the wood multiplier on the pieces of this block. These
  // already exist, with their final mass, before the block breaks.
  for (auto& p : d->debri_list) EXPECT_NEAR(p->GetComponent<Rigidbody>()->mass(), 9.5f / 3 * wood, 1e-4);
  // The template keeps its own mass.
  GameObject* tmpl = dm()->demolishedPrefabsList.front().Get();
  EXPECT_NEAR(tmpl->transform().GetChild(0)->gameObject()->GetComponent<Rigidbody>()->mass(), 9.5f / 3, 1e-4);
}

TEST_F(StructureTest, DroppedBlockBreaksOnImpactAndItsPiecesFreezeLater) {
  dm()->maxDebris = 20;  // the freezer starts past two simulated pieces
  Destructable* d = Block("Cube", "Stone", {0, 12, 0});
  Destructable* keeper = Block("Cube", "Stone", {30, 0.5f, 0});  // standing, for the freeze line
  Arm();
  Ref<Destructable> ref(d);
  // The block has to fall, land and break on its own; no hit is injected.
  GameSeconds(3);
  EXPECT_FALSE(ref) << "a 12 m fall should break a stone cube";
  EXPECT_GT(dm()->debrisList.size(), 0u);
  // Breaking does not lower the total: it still counts both blocks, one broken and one standing.
  // The progress of 1 at the end is reached once the second is broken too.
  EXPECT_EQ(dm()->totalDestructables, 2);
  GameSeconds(4);  // settle
  // The next activation starts a freezer pass; the settled low pieces freeze.
  keeper->BreakApart();
  GameSeconds(1);
  EXPECT_GT(dm()->debrisFrozenList.size(), 0u);
  for (auto& r : dm()->debrisFrozenList) EXPECT_TRUE(r->myrigidbody->isKinematic());
  Frames(3);
  EXPECT_FLOAT_EQ(dm()->mapProgress(), 1.0f);
}

// The choice of which pieces join is random, so the test looks at the share over 24 blocks. The
// band of 0.28 to 0.52 leaves 0.12 on each side of 0.4.
TEST_F(StructureTest, AboutFourInTenPiecesJoinNeighbours) {
  std::vector<Destructable*> blocks;
  for (int i = 0; i < 24; ++i) blocks.push_back(Block("Cube", "Stone", {i * 4.0f, 30, 0}, true));
  Arm();
  int pieces = 0, joined = 0;
  for (Destructable* b : blocks) {
    for (auto& p : b->debri_list) {
      ++pieces;
      (void)p;
    }
    b->BreakApart();
    // Joints are made during BreakApart, so they can be counted without running a frame. No frame
    // runs in the loop, so b and its list stay readable.
    for (auto& p : b->debri_list)
      if (auto* c = p->GetComponent<Connector>(); c && c->jointsAmount > 0) ++joined;
  }
  const float share = static_cast<float>(joined) / static_cast<float>(pieces);
  EXPECT_GT(share, 0.28f);
  EXPECT_LT(share, 0.52f);
}

TEST_F(StructureTest, DissolvingTinyPieceGoesAtOnce) {
  Destructable* d = Block("Cube", "Stone", {0, 20, 0}, true);
  Arm();
  d->BreakApart();
  GameObject* piece = d->debri_list.front().Get();
  // At a hundredth of its size the piece must vanish within a single frame after Dissolve, with no
  // fading to wait for.
  piece->transform().SetLocalScale(glm::vec3(0.01f));
  Ref<GameObject> ref(piece);
  piece->GetComponent<Debri>()->Dissolve();
  Frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(StructureTest, BurningBlockHandsItsFireStageToItsPieces) {
  // The stage is the share of the burning time already used up. At 0.995 the pieces come out burnt
  // and no longer on fire; at 0.5 they keep burning from the same point, so with a burnOutStart of
  // 10 their timeOnFire would be 5.
  struct Case { float stage; bool burntLook; } cases[] = {{0.995f, true}, {0.5f, false}};
  for (auto& c : cases) {
    Destructable* d = Block("Cube", "Wood", {0, 20, 0}, true);
    Arm();
    auto* fire = d->GetComponent<Flammable>();
    ASSERT_TRUE(fire);
    d->GetComponent<ExplosionRigid>()->SetOnFire(c.stage, true);
    std::vector<Ref<GameObject>> pieces = d->debri_list;
    d->BreakApart();
    for (auto& p : pieces) {
      auto* r = p->GetComponent<MeshRenderer>();
      auto* pf = p->GetComponent<Flammable>();
      if (c.burntLook) {
        EXPECT_EQ(r->material(), FireSettings::BurntWoodMaterial());
        // A burnt piece may have no Flammable at all or one that is out; both count as not
        // burning.
        EXPECT_TRUE(!pf || !pf->onFire());
      } else {
        ASSERT_TRUE(pf);
        EXPECT_TRUE(pf->onFire());
        EXPECT_NEAR(pf->timeOnFire, pf->burnOutStart * c.stage, 1e-4);
      }
    }
    // Lets the broken block be removed before the next case puts a new one in the same place.
    Frames(1);
  }
}

}  // namespace qorm::testing
