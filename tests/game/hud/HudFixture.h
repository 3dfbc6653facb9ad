#pragma once
// The assembled game world as the executable builds it (map, HUD, player, weapons), headless,
// with real physics, input and UI layout. Input goes in through Input::Inject*.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameWorld.h"

namespace qorm::testing {

class HudTest : public ::testing::Test {
 protected:
  void TearDown() override;
  void Build(const std::string& platform = "desktop", glm::ivec2 size = {1280, 720}, bool preview = false);
  void Frames(int n);
  void GameSeconds(float seconds);
  // A widget object by name anywhere in the scene (the first active one), or null.
  GameObject* Find(const std::string& name) const;
  // Window pixels (top-left origin) of a point inside a widget's rect: (0,0) its top-left.
  glm::vec2 At(GameObject* widget, glm::vec2 fraction = {0.5f, 0.5f}) const;
  // A mouse click at a window pixel: move, press, release over three frames.
  void Click(glm::vec2 pixel);
  void PressKey(qorm::Key k);

  std::unique_ptr<PrefsStore> store = PrefsStore::OpenInMemory();
  std::unique_ptr<Scene> scene;
  std::unique_ptr<GameWorld> world;
};

}  // namespace qorm::testing
