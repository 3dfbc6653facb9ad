// The world the executable builds is wired: every link to a part that exists is set.
#include "WorldFixture.h"
#include "engine/physics/Collider.h"
#include "game/flow/GameWiring.h"
#include "game/player/PlayerController.h"
#include "game/weapons/PlayerShooting.h"

namespace qorm::testing {
namespace {

TEST_F(WorldTest, EveryLinkToABuiltPartIsSet) {
  for (const char* platform : {"desktop", "android"}) {
    SCOPED_TRACE(platform);
    Build(platform, /*menus=*/true);  // as the executable builds it
    for (const WiringLink& link : WiringLinks())
      if (link.ownerBuilt) { EXPECT_TRUE(link.isSet()) << link.name << " (" << link.owner << ") is not set"; }
    EXPECT_EQ(PlayerController::isTouchDevice(), std::string(platform) == "android");
  }
}

TEST_F(WorldTest, TheShootingComponentKnowsThePlayersBody) {
  Build();
  PlayerShooting* s = PlayerShooting::instance;
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->physPlayerCollider.Get());
  EXPECT_EQ(s->physPlayerCollider->gameObject(), PlayerController::instance->physBody.Get());
  EXPECT_TRUE(s->enabled()) << "in play the controls, shooting included, are on";
}

}  // namespace
}  // namespace qorm::testing
