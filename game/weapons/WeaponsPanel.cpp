#include "game/weapons/WeaponsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/WeaponsSetup.h"

namespace qorm {

namespace {

BasicLabel* HudLabel(Scene& s, GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                     float fontSize, const std::string& text, glm::vec4 color = {1, 1, 1, 1}) {
  GameObject* go = s.CreateObject(name, parent);
  go->AddComponent<RectTransform>()->Place(anchor, size, pos);
  auto* l = go->AddComponent<BasicLabel>();
  l->fontSize = fontSize;
  l->alignment = HAlign::Center;
  l->verticalAlignment = VAlign::Middle;
  l->color = color;
  l->wrap = false;
  l->outline.width = 2;
  l->SetText(text);
  return l;
}

Button* HudButton(GameObject* parent, const char* name, const char* text, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                  glm::vec4 color) {
  Button* b = UI::CreateButton(parent, name, text, color);
  b->GetComponent<RectTransform>()->Place(anchor, size, pos);
  return b;
}

}  // namespace

GameObject* BuildWeaponsPanel(Scene& s, TimerController* tc, qorm::TimerClock* clock, PlayerShooting* shooting) {
  GameObject* canvasObj = s.CreateObject("Weapons HUD");
  canvasObj->AddComponent<RectTransform>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;
  // The selected weapon, bottom centre.
  Image* wpanel = UI::CreatePanel(canvasObj, "Weapon", {0.07f, 0.09f, 0.13f, 0.62f}, 18);
  wpanel->GetComponent<RectTransform>()->Place({0.5f, 0}, {640, 70}, {0, 24});
  wpanel->raycastTarget = false;
  shooting->weaponNameT = HudLabel(s, wpanel->gameObject(), "Name", {0.5f, 0.5f}, {620, 60}, {0, 0}, 34, "", {1, 0.9f, 0.55f, 1});
  // The detonation timer, bottom right: - value + and the start button above.
  Image* tpanel = UI::CreatePanel(canvasObj, "Timer", {0.07f, 0.09f, 0.13f, 0.62f}, 18);
  tpanel->GetComponent<RectTransform>()->Place({1, 0}, {380, 90}, {-24, 24});
  HudLabel(s, tpanel->gameObject(), "Caption", {0.5f, 1}, {200, 26}, {0, -4}, 20, "DELAY", {0.75f, 0.82f, 0.92f, 1});
  tc->_timerT = HudLabel(s, tpanel->gameObject(), "Value", {0.5f, 0.5f}, {160, 50}, {0, -8}, 38, "0s");
  HudButton(tpanel->gameObject(), "Reduce", "-", {0, 0.5f}, {90, 66}, {12, 0}, {0.3f, 0.4f, 0.55f, 1})
      ->onClick.AddListener([] { if (TimerController::Instance) TimerController::Instance->ReduceTimer(); });
  HudButton(tpanel->gameObject(), "Increase", "+", {1, 0.5f}, {90, 66}, {-12, 0}, {0.3f, 0.4f, 0.55f, 1})
      ->onClick.AddListener([] { if (TimerController::Instance) TimerController::Instance->IncreaseTimer(); });
  GameObject* startObj = UI::CreateObject("Start timer", canvasObj);
  startObj->GetComponent<RectTransform>()->Place({1, 0}, {380, 80}, {-24, 126});
  auto* start = startObj->AddComponent<AnimatedContainer>();
  Button* sb = HudButton(startObj, "Start", "START", {0.5f, 0.5f}, {380, 80}, {0, 0}, {0.9f, 0.35f, 0.2f, 1});
  sb->onClick.AddListener([] { WeaponsScenario::TimerStart(); });
  tc->_startTimerBtn = start;
  // The stopwatch, top right; its panel is shown while it runs.
  Image* cpanel = UI::CreatePanel(canvasObj, "Stopwatch", {0.07f, 0.09f, 0.13f, 0.62f}, 18);
  cpanel->GetComponent<RectTransform>()->Place({1, 1}, {240, 80}, {-24, -24});
  cpanel->raycastTarget = false;
  clock->timerT = HudLabel(s, cpanel->gameObject(), "Time", {0.5f, 0.5f}, {220, 70}, {0, 0}, 44, "00:00", {1, 0.84f, 0.3f, 1});
  cpanel->gameObject()->SetActive(false);
  return canvasObj;
}

}  // namespace qorm
