/*
 * Holds the delay that the player steps up and down, shows it as text, and keeps the list of
 * charges that decides whether the start button is on screen. AddCharge and RemoveCharge both end
 * in CheckStartTimerBtn, which prunes the list and then shows or hides the button. StartTimer and
 * StopTimer go to every Charge found in the scene, not just the listed ones.
 */
#include "game/weapons/TimerController.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/weapons/Charge.h"
#include "game/weapons/TimerClock.h"

namespace qorm {

TimerController* TimerController::Instance = nullptr;

TimerController::~TimerController() {
  if (Instance == this) Instance = nullptr;
}

void TimerController::Awake() {
  Instance = this;
  if (AnimatedContainer* b = _startTimerBtn.Get()) b->InstantHide();
  ResetTimer();
}

void TimerController::Show() {
  if (TextGraphic* t = _timerT.Get()) t->SetText(TimeFloat(Timer));
}

void TimerController::ResetTimer() {
  Timer = 0;
  Show();
}

namespace {
// Hundredths, halves to the even neighbour.
float RoundHundredths(float v) {
  // nearbyint follows the current rounding mode, so the mode is set for this one call and then put
  // back for the rest of the thread. 0.125 becomes 12.5, then 12, and returns 0.12.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const float r = static_cast<float>(std::nearbyint(static_cast<double>(v) * 100.0) / 100.0);
  std::fesetround(mode);
  return r;
}
}  // namespace

void TimerController::IncreaseTimer() {
  if (Timer < 1)
    Timer += 0.1f;
  else if (Timer < 5)
    Timer += 0.25f;
  else
    Timer += 0.5f;
  // Rounding after each step stops float drift, so the thresholds are met exactly: 0.9 goes to 1,
  // and the next step is then 0.25, giving 1.25.
  Timer = RoundHundredths(Timer);
  Show();
}

void TimerController::ReduceTimer() {
  // The strict comparisons undo the upward steps: 5 goes back to 4.75 and 1 back to 0.9.
  if (Timer > 5)
    Timer -= 0.5f;
  else if (Timer > 1)
    Timer -= 0.25f;
  else
    Timer -= 0.1f;
  Timer = std::max(0.0f, Timer);
  Timer = RoundHundredths(Timer);
  Show();
}

std::string TimerController::TimeFloat(float f) {
  const int w = static_cast<int>(f);
  const int c = static_cast<int>(f * 10.0f) % 10;
  // The small offset keeps a value stored just under its decimal from losing a hundredth. 1.25
  // gives 1, 2 and 5, shown as "1,25s"; 0.5 shows as "0,50s" and 2 as "2s".
  const int b = static_cast<int>((f + 0.0001f) * 100.0f) % 10;
  if (c == 0) return std::to_string(w) + "s";
  if (b != 0) return std::to_string(w) + "," + std::to_string(c) + std::to_string(b) + "s";
  return std::to_string(w) + "," + std::to_string(c) + "0s";
}

void TimerController::AddCharge(Charge* charge) {
  charges.push_back(charge);
  CheckStartTimerBtn();
}

void TimerController::RemoveCharge(Charge* charge) {
  for (size_t i = 0; i < charges.size(); ++i)
    if (charges[i].Get() == charge) {
      charges.erase(charges.begin() + static_cast<long>(i));
      break;
    }
  CheckStartTimerBtn();
}

void TimerController::CheckStartTimerBtn() {
  qorm::TimerClock* clock = TimerClock.Get();
  const bool running = clock && clock->IsOn();
  AnimatedContainer* btn = _startTimerBtn.Get();
  // While the clock runs with the button on screen, nothing changes, and the list is not pruned
  // either.
  if (running && btn && btn->isVisible()) return;
  charges.erase(std::remove_if(charges.begin(), charges.end(),
                               [](const Ref<Charge>& c) { return !c || c->pendingDestroy() || c->detonated(); }),
                charges.end());
  if (!btn) return;
  if (charges.empty()) {
    if (!running && !btn->isHidden() && !btn->isHiding()) btn->Hide();
  } else if (btn->isHidden() || btn->isHiding()) {
    // A button that is still hiding counts as hidden, so a charge added during that animation
    // brings it back.
    btn->Show();
  }
}

void TimerController::StartTimer() {
  for (Charge* c : gameObject()->scene()->FindObjectsOfType<Charge>()) c->StartTimer();
}

void TimerController::StopTimer() {
  for (Charge* c : gameObject()->scene()->FindObjectsOfType<Charge>()) c->StopTimer();
  CheckStartTimerBtn();
}

float TimerController::TimerTime() const {
  qorm::TimerClock* clock = TimerClock.Get();
  return clock ? clock->timerSec : 0;
}

}  // namespace qorm
