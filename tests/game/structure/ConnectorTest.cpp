// Joints between blocks, to the ground, easing and piece joints.
#include <set>

#include "StructureFixture.h"

namespace qorm::testing {

// All four register in one frame in the order they were made, so the centre block, coming last,
// finds its three neighbours ready. It takes two at most, and up and right come before front in
// its search.
TEST_F(StructureTest, BlockJoinsTheFirstTwoNeighboursInRayOrder) {
  // Neighbours registered before the centre block: above, to the right and in front.
  Destructable* up = Block("Cube", "Stone", {0, 11, 0}, true);
  Destructable* right = Block("Cube", "Stone", {1, 10, 0}, true);
  Destructable* front = Block("Cube", "Stone", {0, 10, 1}, true);
  Destructable* centre = Block("Cube", "Stone", {0, 10, 0}, true);
  Frames(1);
  ASSERT_TRUE(centre->connector);
  const auto& with = centre->connector->connectedWith;
  ASSERT_EQ(with.size(), 2u);
  EXPECT_EQ(with[0].Get(), up->gameObject());
  EXPECT_EQ(with[1].Get(), right->gameObject());
  EXPECT_FALSE(centre->connector->ConnectedTo(front->gameObject()));
  // Created strong; no joint twice for one pair.
  for (FixedJoint* j : centre->gameObject()->GetComponents<FixedJoint>()) EXPECT_FLOAT_EQ(j->breakForce(), 2000 * 8 + 500);
  // A joint sits on the block that made it, here the centre; the neighbour above holds none for
  // the same pair.
  EXPECT_TRUE(up->gameObject()->GetComponents<FixedJoint>().empty());
}

TEST_F(StructureTest, GroundJointNeedsTheGroundWithinOneUnitBelow) {
  struct Case { float y; bool joined; } cases[] = {{0.8f, true}, {0.5f, true}, {1.6f, false}};
  // The height also sets x, so the three blocks stand at 8, 5 and 16 and cannot join each other.
  for (auto& c : cases) {
    Destructable* d = Block("Cube", "Stone", {c.y * 10, c.y, 0}, true);
    Frames(1);
    ASSERT_TRUE(d->connector);
    EXPECT_EQ(static_cast<bool>(d->connector->groundConnector), c.joined) << c.y;
    if (c.joined) {
      EXPECT_FLOAT_EQ(d->connector->groundConnector->breakForce(), 2000 * 3 + 500);
      // The ground joint is kept apart and does not count in jointsAmount, so a block joined only
      // to the ground reports 0.
      EXPECT_EQ(d->connector->jointsAmount, 0);
    }
  }
}

TEST_F(StructureTest, JointsEaseToTheMaterialStrengthAfterASecondOfRealTime) {
  Block("Cube", "Stone", {0, 1.5f, 0}, true);
  // Created after the stone block above it, so the glass block makes the joint between them and
  // holds it beside its ground joint.
  Destructable* glass = Block("Cube", "Glass", {0, 0.5f, 0}, true);  // multiplier 0.5
  Time::SetTimeScale(0);  // easing runs on real time, frozen or not
  // 60 frames are one second, at which point the joints still have their strong starting values.
  // The next 20 frames take them past the change.
  Frames(60);
  for (FixedJoint* j : glass->gameObject()->GetComponents<FixedJoint>())
    EXPECT_GT(j->breakForce(), 6000.0f);
  Frames(20);
  int eased = 0;
  for (FixedJoint* j : glass->gameObject()->GetComponents<FixedJoint>()) {
    if (glass->connector->groundConnector.Get() == j) {
      // The ground joint keeps 2000 x 3 + 500 = 6500, while the joint to the other block drops to
      // 2000 x 0.5 = 1000.
      EXPECT_FLOAT_EQ(j->breakForce(), 6500);
    } else {
      EXPECT_FLOAT_EQ(j->breakForce(), 1000);
      EXPECT_FLOAT_EQ(j->breakTorque(), 1000);
      ++eased;
    }
  }
  // Makes sure the loop really met the joint between the blocks; without it, a missing joint would
  // pass unnoticed.
  EXPECT_EQ(eased, 1);
}

TEST_F(StructureTest, UnjoinedMaterialsAndForcedJoining) {
  // A copy is changed, so the Stone entry that other blocks use keeps its multiplier. Both blocks
  // get the copy before the frame in which they register.
  MaterialType loose = *world.content->FindMaterial("Stone");
  loose.connectionMultiplier = 0;
  Destructable* a = Block("Cube", "Stone", {0, 0.5f, 0}, true);
  a->materialType = &loose;
  Destructable* b = Block("Cube", "Stone", {5, 0.5f, 0}, true);
  b->materialType = &loose;
  b->disconnected = true;
  // The forced connection wins over both the multiplier of 0 and the disconnected flag. Block a
  // stands on the ground just the same but gets no connector.
  b->forceSetConnection = 1;
  Frames(1);
  EXPECT_FALSE(a->connector);
  EXPECT_TRUE(a->gameObject()->GetComponents<FixedJoint>().empty());
  ASSERT_TRUE(b->connector);
  EXPECT_TRUE(b->connector->groundConnector);
}

TEST_F(StructureTest, PieceJointsToBlocksAreAHundredTimesStronger) {
  Destructable* block = Block("Cube", "Stone", {0, 10, 0}, true);
  Frames(1);
  auto makePiece = [&](glm::vec3 p) {
    GameObject* go = scene.CreateObject("piece");
    go->transform().SetPosition(p);
    go->AddComponent<Rigidbody>()->SetUseGravity(false);
    auto* c = go->AddComponent<Connector>();
    c->isDebri = true;
    c->connectMult = 0.25f;
    return c;
  };
  Connector* p1 = makePiece({0, 11, 0});
  Connector* p2 = makePiece({0, 12, 0});
  p1->ConnectWithObj(block->gameObject());
  p2->ConnectWithObj(p1->gameObject());
  const float toBlock = p1->gameObject()->GetComponent<FixedJoint>()->breakForce();
  const float toPiece = p2->gameObject()->GetComponent<FixedJoint>()->breakForce();
  // 2000 x 0.25 is 500, and sqrt(0.1) + 100 is about 100.316, which gives roughly 50158. Between
  // two pieces the 500 stands alone, hence about a hundred times weaker.
  EXPECT_NEAR(toBlock, 2000 * 0.25f * (std::sqrt(0.1f) + 100), 0.5f);
  EXPECT_FLOAT_EQ(toPiece, 500);

  Connector* p3 = makePiece({3, 12, 0});
  // A multiplier of 0 means the piece joins nothing, even when it is handed a neighbour.
  p3->connectMult = 0;
  p3->ConnectToNeighbors(std::vector<Ref<GameObject>>{Ref<GameObject>(block->gameObject())});
  EXPECT_TRUE(p3->gameObject()->GetComponents<FixedJoint>().empty());
}

// A piece's neighbours are what its sphere meets: other blocks' pieces, standing blocks and its
// own block's pieces (those from the model's table once a copy of the model has broken before).
TEST_F(StructureTest, PieceNeighboursAreWhatTheirSphereMeets) {
  std::vector<Destructable*> row;
  // The cubes stand one unit apart and are broken from left to right, so the pieces of a block can
  // meet those of the one before and the next block still standing.
  for (int i = 0; i < 20; ++i) row.push_back(Block("Cube", "Stone", {i * 1.0f, 30, 0}, true));
  Arm();
  int compared = 0;
  for (Destructable* b : row) {
    b->BreakApart();
    for (auto& ref : b->debri_list) {
      GameObject* piece = ref.Get();
      auto* c = piece ? piece->GetComponent<Connector>() : nullptr;
      // Pieces without neighbours are passed over, so the count at the end has to show that enough
      // of them were really compared.
      if (!c || c->neighbors.empty()) continue;
      // Sets ignore order and repeats: an object met through several colliders counts once.
      std::set<GameObject*> expected, got;
      for (Collider* col : Physics::OverlapSphere(piece->transform().position(), c->physRadius)) {
        // A collider is traced to the object that owns its body, or to its own object when it has
        // none, since neighbours are stored as whole objects. No frame has run since the break, so
        // the sphere is tested at the place where the piece was released.
        GameObject* go = col->attachedRigidbody() ? col->attachedRigidbody()->gameObject() : col->gameObject();
        if (go != piece && go->GetComponent<Connector>()) expected.insert(go);
      }
      for (auto& n : c->neighbors) got.insert(n.Get());
      EXPECT_EQ(got, expected);
      ++compared;
    }
  }
  EXPECT_GT(compared, 40);
}

}  // namespace qorm::testing
