#pragma once
// The weapons' HUD: the selected weapon's name, the detonation timer with its start button, and the
// stopwatch.
namespace qorm {

class Scene;
class GameObject;
class TimerController;
class TimerClock;
class PlayerShooting;

GameObject* BuildWeaponsPanel(Scene& s, TimerController* tc, TimerClock* clock, PlayerShooting* shooting);

}  // namespace qorm
