/*
 * Lays out the weapons' part of the HUD: the selected weapon with its step buttons, the detonation
 * delay with its start button, and the stopwatch. The builder creates the widgets and stores their
 * labels in the timer, clock and shooting objects passed in, which must not be null. Button
 * presses do not use those arguments; they go through static instances or functions at the time of
 * the click.
 */
#include "game/weapons/WeaponsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/flow/Hud.h"
#include "game/flow/HudPlacement.h"
#include "game/flow/HudTexts.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/WeaponsSetup.h"

namespace qorm {

namespace {

using namespace HudStyle;
using Spot = HudPlacement::Spot;

// Steps the selected weapon (wrapping), for touch and for the mouse with a free pointer.
void StepWeapon(int step) {
  PlayerShooting* s = PlayerShooting::instance;
  // An empty list has to stop here, as the modulo below would divide by zero.
  if (!s || s->guns.empty()) return;
  const int n = static_cast<int>(s->guns.size());
  // In C++ the remainder of a negative number is negative, so n is added and the remainder taken
  // again. With 5 guns at id 0, a step of -1 gives -1, then 4; from 4, a step of +1 gives 0.
  s->SelectGun(((s->curGunID + step) % n + n) % n);
}

}  // namespace

// Returns the canvas object. When the touch slot is used, the delay and start controls are not
// under it, so hiding or destroying the canvas leaves them in place.
GameObject* BuildWeaponsPanel(Scene& s, TimerController* tc, qorm::TimerClock* clock, PlayerShooting* shooting) {
  GameObject* canvasObj = s.CreateObject("Weapons HUD");
  canvasObj->AddComponent<RectTransform>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;
  // Phones keep the delay in the timer pop-up of the touch controls, out of the fire stick's way.
  MobileControls* mc = MobileControls::instance;
  PlayerController* pc = PlayerController::instance;
  // Null unless the player is on mobile, the touch controls exist and their slot is set; the code
  // below then uses the canvas corner.
  GameObject* touchSlot = pc && pc->IsMobile() && mc ? mc->timerSlot.Get() : nullptr;

  // The selected weapon, bottom centre, with steps either side (above the sticks in portrait).
  Image* wpanel = Panel(canvasObj, "Weapon", {0.5f, 0}, {800, 100}, {0, 28});
  // The first spot repeats the placement given to Panel, so change both together. The second lifts
  // the panel to 614 for portrait.
  PlaceHud(wpanel->gameObject(), Spot{{0.5f, 0}, {800, 100}, {0, 28}}, Spot{{0.5f, 0}, {800, 100}, {0, 614}});
  shooting->weaponNameT = Label(wpanel->gameObject(), "weaponNameT", {0.5f, 0.5f}, {540, 64}, {0, 0}, 34, HAlign::Center, kGold);
  Button* prev = TextButton(wpanel->gameObject(), "SelectGun(curGunID - 1)", "\u25C0", {0, 0.5f}, {112, 92}, {4, 0}, kButton, 30);
  prev->onClick.AddListener([] { StepWeapon(-1); });
  Button* next = TextButton(wpanel->gameObject(), "SelectGun(curGunID + 1)", "\u25B6", {1, 0.5f}, {112, 92}, {-4, 0}, kButton, 30);
  next->onClick.AddListener([] { StepWeapon(1); });

  // The detonation delay: - value +, and the start button above it.
  GameObject* timerParent = touchSlot ? touchSlot : canvasObj;
  Image* tpanel = Panel(timerParent, "Timer", {1, 0}, {380, 96}, {-24, 24});
  // Replaces the corner placement, which suits the full canvas, with the top centre of the slot.
  if (touchSlot) tpanel->GetComponent<RectTransform>()->Place({0.5f, 1}, {380, 96}, {0, 0});
  Label(tpanel->gameObject(), "Caption", {0.5f, 1}, {180, 28}, {0, -6}, 20, HAlign::Center, kCaption, HudKey("delayCaption"));
  tc->_timerT = Label(tpanel->gameObject(), "_timerT", {0.5f, 0.5f}, {150, 50}, {0, -10}, 38, HAlign::Center, kText, "0s");
  TextButton(tpanel->gameObject(), "Reduce", "-", {0, 0.5f}, {96, 76}, {10, 0}, kButton, 40)
      ->onClick.AddListener([] { if (TimerController::Instance) TimerController::Instance->ReduceTimer(); });
  TextButton(tpanel->gameObject(), "Increase", "+", {1, 0.5f}, {96, 76}, {-10, 0}, kButton, 40)
      ->onClick.AddListener([] { if (TimerController::Instance) TimerController::Instance->IncreaseTimer(); });
  GameObject* startObj = UI::CreateObject("Start timer", timerParent);
  startObj->GetComponent<RectTransform>()->Place({1, 0}, {380, 80}, {-24, 132});
  if (touchSlot) startObj->GetComponent<RectTransform>()->Place({0.5f, 1}, {380, 80}, {0, -206});  // under the stopwatch
  auto* start = startObj->AddComponent<AnimatedContainer>();
  Button* sb = TextButton(startObj, "Start", HudKey("startCharges"), {0.5f, 0.5f}, {380, 80}, {0, 0},
                          {0.9f, 0.35f, 0.2f, 1}, 30);
  sb->onClick.AddListener([] { WeaponsScenario::TimerStart(); });
  // The timer gets the animated container, so showing or hiding it takes the button inside along.
  tc->_startTimerBtn = start;

  // The stopwatch, under the destroyed share; its panel is shown while it runs.
  Image* cpanel = Panel(canvasObj, "Stopwatch", {0.5f, 1}, {240, 84}, {0, -176});
  PlaceHud(cpanel->gameObject(), Spot{{0.5f, 1}, {240, 84}, {0, -176}}, Spot{{0.5f, 1}, {240, 84}, {0, -212}});
  Icon(cpanel->gameObject(), "stopwatch", {-84, 0}, 40, kGold);
  clock->timerT = Label(cpanel->gameObject(), "Time", {0.5f, 0.5f}, {150, 70}, {26, 0}, 44, HAlign::Center, kGold, "00:00");
  // Hidden last, once the label has been made and handed to the clock.
  cpanel->gameObject()->SetActive(false);
  return canvasObj;
}

}  // namespace qorm
