#pragma once
// The whole game world as the executable builds it (GameWorld::Build with its default options:
// start map, HUD, player, weapons), headless. Input goes in through Input::Inject*.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "game/flow/GameWorld.h"

namespace qorm::testing {

class WorldTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // A fresh world on the given platform that starts in play (as a scripted run does). The
  // stored settings survive a rebuild, as they survive a restart of the game.
  // menus: as the executable, the game opens on the main menu (the catalogue and pause menu on).
  void Build(const std::string& platform = "desktop", bool menus = false);
  void Frames(int n, double dt = 1.0 / 60.0);
  void Seconds(float seconds);  // frames of 1/60 s, real time
  // Points the walking body's camera (yaw, pitch in degrees).
  void Look(float yaw, float pitch);
  glm::vec2 ScreenCentreOf(const char* objectName);

  std::unique_ptr<PrefsStore> store = PrefsStore::OpenInMemory();
  std::unique_ptr<Scene> scene;
  std::unique_ptr<GameWorld> world;
  glm::ivec2 screen{1280, 720};
};

}  // namespace qorm::testing
