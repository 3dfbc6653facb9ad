/*
 * Builds the whole game in a headless scene for a test and drives it with injected input, one 60th
 * of a second per frame. Build clears the last world, preferences and input, installs the systems
 * the world runs on, then builds the world and switches to English. The input and time helpers
 * advance the scene themselves, so a test can check the effect right after the call. TearDown puts
 * shared settings back for the next test.
 */
#include "HudFixture.h"

#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/localisation/LanguageManager.h"
#include "game/player/PlayerController.h"
#include "game/structure/DebriManager.h"

namespace qorm::testing {

void HudTest::Build(const std::string& platform, glm::ivec2 size, bool preview) {
  // The world goes before the scene it was built into.
  world.reset();
  scene.reset();
  Input::ResetState();
  Prefs::SetCurrent(store.get());
  store->DeleteAll();
  scene = std::make_unique<Scene>();
  InputSystem::Install(*scene);
  PhysicsWorld::Install(*scene);
  UISystem& ui = UISystem::Install(*scene, nullptr);
  ui.SetScreenSize(size.x, size.y);
  Input::SetScreenSize(size.x, size.y);
  world = std::make_unique<GameWorld>();
  GameWorldOptions o;
  o.effects = false;
  o.platform = platform;
  o.startInPreview = preview;
  std::string error;
  // A failed ASSERT leaves only Build; the calling test carries on.
  ASSERT_TRUE(world->Build(*scene, o, error)) << error;
  // The game starts in Chinese; the checks read the English texts.
  if (LanguageManager* lm = LanguageManager::Instance) lm->ChangeLanguageToENG();
  Frames(10);
}

void HudTest::TearDown() {
  world.reset();
  scene.reset();
  Prefs::SetCurrent(nullptr);
  PlayerController::isTouchDevice = nullptr;
  Input::SetSimulateTouchWithMouse(false);
  Input::ResetState();
  Time::SetTimeScale(1);
}

void HudTest::Frames(int n) {
  for (int i = 0; i < n; ++i) scene->Frame(1.0 / 60.0);
}

void HudTest::GameSeconds(float seconds) {
  const float end = Time::time() + seconds;
  // Stops after 100000 frames, so game time that stands still cannot loop for ever.
  for (int guard = 0; Time::time() < end && guard < 100000; ++guard) scene->Frame(1.0 / 60.0);
}

GameObject* HudTest::Find(const std::string& name) const {
  for (RectTransform* rt : scene->FindObjectsOfType<RectTransform>())
    if (rt->gameObject()->name == name) return rt->gameObject();
  return nullptr;
}

glm::vec2 HudTest::At(GameObject* widget, glm::vec2 f) const {
  const UIRect r = widget->GetComponent<RectTransform>()->screenRect();
  return {r.xMin + r.width() * f.x, r.yMin + r.height() * f.y};
}

void HudTest::Click(glm::vec2 p) {
  Input::InjectMouseMove(p);
  Frames(1);
  Input::InjectMouseButton(0, true);
  Frames(1);
  Input::InjectMouseButton(0, false);
  Frames(1);
}

void HudTest::PressKey(qorm::Key k) {
  Input::InjectKey(k, true);
  Frames(1);
  Input::InjectKey(k, false);
  Frames(1);
}

}  // namespace qorm::testing
