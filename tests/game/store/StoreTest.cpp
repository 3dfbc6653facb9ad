// The store edition's start-up through the assembled game: the SDK is initialised as the game
// scene is created, and its answer arrives on a later frame.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/sdk/DevNimbaraSDK.h"
#include "game/flow/GameWorld.h"
#include "game/store/ChineseStoreIntegration.h"

namespace qorm {
namespace {

class StoreTest : public ::testing::Test {
 protected:
  // The store and physics must be in place before a test builds its world on the scene. Weapons
  // and the start map are left out, as start-up of the store needs neither.
  void SetUp() override {
    Prefs::SetCurrent(prefs.get());
    PhysicsWorld::Install(scene);
    options.startMap.clear();
    options.weapons = false;
  }
  void TearDown() override {
    // The SDK instance and the current store are global pointers, cleared here while the objects
    // behind them still exist.
    NimbaraSDK::SetInstance(nullptr);
    Prefs::SetCurrent(nullptr);
  }
  // Declared before the scene and so destroyed after it.
  std::unique_ptr<PrefsStore> prefs = PrefsStore::OpenInMemory();
  Scene scene;
  GameWorldOptions options;
};

TEST_F(StoreTest, TheGameInitialisesTheSdkAndHearsBackOnALaterFrame) {
  // The SDK goes in before the world is built, because the game looks for it while its scene is
  // created. The cast relies on "dev" selecting the development SDK.
  auto* dev = static_cast<DevNimbaraSDK*>(NimbaraSDK::Install(scene, "dev"));
  dev->initDelayFrames = 3;
  GameWorld world;
  std::string error;
  ASSERT_TRUE(world.Build(scene, options, error)) << error;
  ChineseStoreIntegration* store = ChineseStoreIntegration::Instance;
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->initialized);
  scene.Frame(1.0 / 60);
  EXPECT_FALSE(store->initialized);
  // One frame has passed already, so these three make four, enough for a delay of 3.
  for (int i = 0; i < 3; ++i) scene.Frame(1.0 / 60);
  EXPECT_TRUE(store->initialized);
}

TEST_F(StoreTest, AFailedInitialisationIsLoggedWithTheSdksMessage) {
  auto* dev = static_cast<DevNimbaraSDK*>(NimbaraSDK::Install(scene, "dev"));
  dev->initFailure = "Nimbara: no network";
  // The sink is created before Build, so it also catches an error logged during start-up.
  MemoryLogSink log;
  GameWorld world;
  std::string error;
  ASSERT_TRUE(world.Build(scene, options, error)) << error;
  for (int i = 0; i < 5; ++i) scene.Frame(1.0 / 60);
  EXPECT_FALSE(ChineseStoreIntegration::Instance->initialized);
  // Exactly one entry after five frames: the failure is reported once, not on every frame.
  EXPECT_EQ(log.Count(LogLevel::Error, "Nimbara: no network"), 1);
}

}  // namespace
}  // namespace qorm
