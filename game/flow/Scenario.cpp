/*
 * Checks a JSON scenario and plays it inside the running game. ParseScenario puts each step
 * through CheckStep, CheckScenarioEnds and CheckScenarioWeapons make further passes over a parsed
 * script, and ScenarioRunner::Run executes the steps in order as a coroutine. The later passes and
 * the runner read step values without testing their types again, so a script has to pass
 * ParseScenario first. A step that fails at run time leaves its reason in a `why` string, which
 * Run turns into `error` and `failed` before stopping.
 */
#include "game/flow/Scenario.h"

#include <algorithm>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/flow/StateReport.h"
#include "game/structure/DebriManager.h"
#include "game/weapons/WeaponsScenario.h"

namespace qorm {

namespace {
using nlohmann::json;

// Numbers a step may hold: finite, fitting the type the runner reads them as, and bounded so a
// run always ends (a wait of 1e300 seconds would not).
constexpr double kMaxWaitSeconds = 3600;
constexpr int64_t kMaxWaitFrames = 1000000;
// Bounds both world positions in metres-like units of a "fire" step and the window pixels of a
// "pointer" step.
constexpr double kMaxCoordinate = 10000;

// Both ends count as inside. The type is tested first because get<double> throws on a value that
// is not a number; whole numbers pass too and are compared as doubles.
bool IsNumberIn(const json& v, double lo, double hi) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && d >= lo && d <= hi;
}

// Takes only values stored as integers, so 2.0 is refused where 2 passes. The JSON library keeps
// signed and unsigned integers apart, hence the two branches.
bool IsWholeIn(const json& v, int64_t lo, int64_t hi) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    // Compared with hi while still unsigned, because a huge value would turn negative when cast:
    // 18446744073709551615 would become -1. This relies on hi not being negative.
    const uint64_t u = v.get<uint64_t>();
    return u <= static_cast<uint64_t>(hi) && static_cast<int64_t>(u) >= lo;
  }
  const int64_t i = v.get<int64_t>();
  return i >= lo && i <= hi;
}

bool IsVec3(const json& v) {
  if (!v.is_array() || v.size() != 3) return false;
  for (auto& x : v)
    if (!IsNumberIn(x, -kMaxCoordinate, kMaxCoordinate)) return false;
  return true;
}

bool IsFraction2(const json& v) {
  return v.is_array() && v.size() == 2 && IsNumberIn(v[0], 0, 1) && IsNumberIn(v[1], 0, 1);
}

// The step's kind: its one key, or "pointer" (which may carry a "button" beside it), or "click"
// (which may carry an "at" beside it).
std::string StepKey(const json& s) {
  // The two-key kinds are looked for by name because the JSON library keeps object keys sorted: in
  // {"click": ..., "at": ...} the first key is "at", and "button" likewise comes before "pointer".
  // Everything else has one key, so begin() is that key. The object must not be empty.
  if (s.contains("pointer")) return "pointer";
  if (s.contains("click")) return "click";
  return s.begin().key();
}

// The result is whether `why` is still empty at the end, so the caller has to pass in an empty
// string.
bool CheckStep(const json& s, std::string& why) {
  // A second key is allowed only as the right companion: {"click": "A", "at": [0, 1]} may have two
  // keys, while {"wait": 1, "at": [0, 1]} sets neither flag and is refused for its size.
  const bool pointer = s.is_object() && s.contains("pointer") && s.contains("button");
  const bool clickAt = s.is_object() && s.contains("click") && s.contains("at");
  if (!s.is_object() || s.size() != (pointer || clickAt ? 2u : 1u)) {
    why = "a step is an object with exactly one key";
    return false;
  }
  const std::string key = StepKey(s);
  const json& v = s[key];
  if (key == "wait" || key == "wait_real") {
    if (!IsNumberIn(v, 0, kMaxWaitSeconds)) why = "'" + key + "' takes seconds from 0 to 3600";
  } else if (key == "wait_frames") {
    if (!IsWholeIn(v, 0, kMaxWaitFrames)) why = "'wait_frames' takes a whole number from 0 to 1000000";
  } else if (key == "time_speed_level") {
    if (!IsWholeIn(v, 1, 5)) why = "'time_speed_level' takes 1 to 5";
  } else if (key == "freeze") {
    if (!v.is_boolean()) why = "'freeze' takes true or false";
  } else if (key == "snapshot") {
    // The string test comes first since get<std::string> throws on other types. The limit of 256
    // counts bytes, not characters.
    if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 256)
      why = "'snapshot' takes a name";
  } else if (key == "select") {
    // Only the form is checked, and an empty name passes here; whether the weapon exists is
    // settled by CheckScenarioWeapons.
    if (!v.is_string() || v.get<std::string>().size() > 256) why = "'select' takes a weapon name";
  } else if (key == "timer") {
    if (!v.is_string() || (v != "increase" && v != "reduce" && v != "start"))
      why = "'timer' takes \"increase\", \"reduce\" or \"start\"";
  } else if (key == "fire") {
    // Each contains() has to stand before the lookup of the same key: operator[] on a const object
    // is undefined for a key that is absent.
    if (!v.is_object() || !v.contains("weapon") || !v["weapon"].is_string() || !v.contains("from") ||
        !IsVec3(v["from"]) || !v.contains("at") || !(IsVec3(v["at"]) || v["at"] == "block"))
      why = "'fire' takes {\"weapon\": name, \"from\": [x,y,z], \"at\": [x,y,z] or \"block\"}, coordinates "
            "within 10000";
  } else if (key == "resize") {
    if (!v.is_array() || v.size() != 2 || !IsWholeIn(v[0], 64, 8192) || !IsWholeIn(v[1], 64, 8192))
      why = "'resize' takes a window size [width, height] from 64 to 8192";
  } else if (key == "click") {
    if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 256)
      why = "'click' takes a widget name";
    else if (clickAt && !IsFraction2(s["at"]))
      why = "'at' takes a point of the widget [x, y], each 0 to 1 from its top-left";
  } else if (key == "key") {
    if (!v.is_string() || InputSystem::KeyFromName(v.get<std::string>()) == Key::None)
      why = "'key' takes a key's SDL name (\"Space\", \"Escape\", \"F\", \"1\")";
  } else if (key == "pointer") {
    // Only a coarse limit. Whether the point lies in the window is decided when the step runs,
    // because an earlier "resize" may have changed the size.
    if (!v.is_array() || v.size() != 2 || !IsNumberIn(v[0], 0, kMaxCoordinate) || !IsNumberIn(v[1], 0, kMaxCoordinate))
      why = "'pointer' takes a window point [x, y] in pixels from the top-left";
    else if (s.contains("button") && s["button"] != "left" && s["button"] != "right")
      why = "'button' takes \"left\" or \"right\"";
  } else {
    why = "unknown step '" + key + "'";
  }
  return why.empty();
}
}  // namespace

// Fields that the JSON leaves out keep the value `out` came with. On failure `out` may already be
// partly filled, so use it only when the result is true.
bool ParseScenario(const json& j, const std::string& source, ScenarioScript& out, std::string& error) {
  if (!j.is_object()) {
    error = source + ": top level: a scenario is a JSON object";
    return false;
  }
  if (j.contains("map")) {
    if (!j["map"].is_string() || j["map"].get<std::string>().size() > 1024) {
      error = source + ": map: takes a map file name";
      return false;
    }
    out.map = j["map"].get<std::string>();
  }
  if (j.contains("seed")) {
    // A non-negative number can also be stored as signed, for instance when the JSON was built in
    // code from an int, so both forms are accepted.
    if (!j["seed"].is_number_unsigned() && !(j["seed"].is_number_integer() && j["seed"].get<long>() >= 0)) {
      error = source + ": seed: takes a whole number >= 0";
      return false;
    }
    out.seed = j["seed"].get<uint64_t>();
  }
  if (!j.contains("steps") || !j["steps"].is_array()) {
    error = source + ": steps: must be an array";
    return false;
  }
  // Tested before the steps are copied and checked, so an oversized script is turned away cheaply.
  if (j["steps"].size() > kMaxSteps) {
    error = source + ": steps: " + std::to_string(j["steps"].size()) + " steps, at most " + std::to_string(kMaxSteps);
    return false;
  }
  out.steps = j["steps"];
  for (size_t i = 0; i < out.steps.size(); ++i) {
    std::string why;
    if (!CheckStep(out.steps[i], why)) {
      error = source + ": " + StepPlace(out.steps, i) + ": " + why;
      return false;
    }
  }
  return true;
}

// Steps are counted from 1 in messages, so index 2 reads "step 3".
std::string StepPlace(const json& steps, size_t i) {
  // An indent of -1 keeps the text on one line, and the replace handler swaps invalid UTF-8 for a
  // substitute character where dump would otherwise throw in the middle of reporting an error.
  std::string shown = steps[i].dump(-1, ' ', false, json::error_handler_t::replace);
  // Text of more than 80 bytes is cut to 77 plus three dots, which makes 80 again.
  if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
  return "step " + std::to_string(i + 1) + " " + shown;
}

// Walks the steps once, tracking whether time would be frozen at each. For freeze true, then wait
// 2, it fails at step 2 and names step 1 as the cause; with a time_speed_level between them it
// passes.
bool CheckScenarioEnds(const ScenarioScript& script, const std::string& source, std::string& error) {
  // Game time stands still while frozen: a game-time wait then never ends. Steps that act on the
  // screen (a click on the freeze button, a key) may unfreeze, so they end what is known.
  size_t frozenAt = 0;
  bool frozen = false;
  for (size_t i = 0; i < script.steps.size(); ++i) {
    const json& s = script.steps[i];
    const std::string key = StepKey(s);
    const json& v = s[key];
    if (key == "freeze") {
      frozen = v.get<bool>();
      // Read only while `frozen` is true, so recording it for an unfreezing step does no harm.
      frozenAt = i;
    } else if (key == "time_speed_level") {
      frozen = false;  // a new speed lifts the freeze
    } else if (key == "wait") {
      if (frozen && v.get<double>() > 0) {
        error = source + ": " + StepPlace(script.steps, i) + ": waits game time while time is frozen (step " +
                std::to_string(frozenAt + 1) + "), so the run would never end; use wait_real or wait_frames, "
                "or unfreeze first";
        return false;
      }
    } else if (key != "wait_real" && key != "wait_frames" && key != "snapshot" && key != "select" &&
               key != "fire" && key != "timer" && key != "resize") {
      frozen = false;
    }
  }
  return true;
}

// Looks at "select" and "fire" only. Their value can be taken from begin() because CheckStep
// allows these kinds just one key.
bool CheckScenarioWeapons(const ScenarioScript& script, const std::string& source, std::string& error) {
  for (size_t i = 0; i < script.steps.size(); ++i) {
    const json& s = script.steps[i];
    const std::string key = StepKey(s);
    std::string weapon;
    if (key == "select") weapon = s.begin().value().get<std::string>();
    else if (key == "fire") weapon = s.begin().value()["weapon"].get<std::string>();
    else continue;
    // Asked only once a step names a weapon, so a script without such steps also passes in a build
    // that has no weapons.
    if (!WeaponsScenario::Available()) {
      error = source + ": " + StepPlace(script.steps, i) + ": no weapons in this build";
      return false;
    }
    if (WeaponsScenario::FindWeapon(weapon) < 0) {
      error = source + ": " + StepPlace(script.steps, i) + ": unknown weapon '" + weapon + "'";
      return false;
    }
  }
  return true;
}

// Run reads `script` and `world` from the component, so both should be set before Start is called.
void ScenarioRunner::Start() { StartRoutine(Run()); }

// Aims by moving the main camera, which stays at the new place afterwards, then selects and fires
// the weapon. `f` must have the form CheckStep demands.
bool ScenarioRunner::Fire(const json& f, std::string& why) {
  if (!WeaponsScenario::Available()) {
    why = "no weapons in this build";
    return false;
  }
  const std::string weapon = f["weapon"].get<std::string>();
  const int id = WeaponsScenario::FindWeapon(weapon);
  if (id < 0) {
    why = "unknown weapon '" + weapon + "'";
    return false;
  }
  const glm::vec3 from(f["from"][0].get<float>(), f["from"][1].get<float>(), f["from"][2].get<float>());
  glm::vec3 at;
  if (f["at"] == "block") {
    // The target is picked when the step runs, so it depends on the blocks present then; without a
    // DebriManager the shot is aimed at the world origin.
    at = DebriManager::instance ? DebriManager::instance->GetRandomBlockPos() : glm::vec3(0);
  } else {
    at = glm::vec3(f["at"][0].get<float>(), f["at"][1].get<float>(), f["at"][2].get<float>());
  }
  Camera* cam = Camera::main();
  if (!cam) {
    why = "no camera";
    return false;
  }
  // Position before direction: LookAt turns the camera from where it stands at that moment.
  cam->transform().SetPosition(from);
  cam->transform().LookAt(at);
  if (!WeaponsScenario::Select(id)) {
    why = "weapon '" + weapon + "' cannot be selected";
    return false;
  }
  WeaponsScenario::FireOnce();  // a refused shot (reload, firepower) is part of the run, not an error
  return true;
}

// Finds the widget, works out a pixel inside it, and accepts that pixel only if the UI would hand
// a press there to the same widget. It does not click; Run posts the mouse events.
bool ScenarioRunner::ClickPoint(const std::string& name, glm::vec2 where, glm::vec2& at, std::string& why) {
  UISystem* ui = UISystem::Current();
  if (!ui) {
    why = "no UI in this build";
    return false;
  }
  ui->Layout();  // the tree as it stands now, not as the frame began
  const UIVisibleObject* found = nullptr;
  UIWidgetInfo info;
  bool disabled = false;
  const auto& visible = ui->visibleObjects();
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {  // topmost first
    if (!it->onScreen) continue;
    const UIWidgetInfo w = UI::Describe(it->object);
    // Once a match is found the rest are skipped, so the topmost enabled widget wins, even when a
    // disabled one of the same name lies above it.
    if (w.kind.empty() || it->object->name != name || found) continue;
    if (w.interactable) {
      found = &*it;
      info = w;
    } else {
      // Only something with a handler counts as disabled; a plain label sharing the name does not,
      // and then the "no visible, clickable widget" message is used.
      disabled = disabled || w.handler;
    }
  }
  if (!found) {
    // Clickable ones first: they are what a script can press.
    std::vector<std::string> clickable, others;
    for (const UIVisibleObject& v : visible) {
      if (!v.onScreen) continue;
      const UIWidgetInfo w = UI::Describe(v.object);
      if (w.kind.empty()) continue;
      auto& list = w.interactable ? clickable : others;
      if (std::find(list.begin(), list.end(), v.object->name) == list.end()) list.push_back(v.object->name);
    }
    auto join = [](const std::vector<std::string>& l) {
      std::string out;
      for (const std::string& n : l) out += (out.empty() ? "" : ", ") + n;
      return out.empty() ? std::string("none") : out;
    };
    why = disabled ? "widget '" + name + "' is disabled"
                   : "no visible, clickable widget named '" + name + "'; visible widgets: clickable " + join(clickable) +
                         "; others " + join(others);
    return false;
  }
  if (Input::pointerLocked()) {
    why = "the pointer is locked, so nothing on screen takes a click";
    return false;
  }
  const glm::ivec2 screen = ui->screenSize();
  // The part outside the window is cut off first, so `where` is a fraction of the visible part. A
  // widget spanning x from -20 to 80 becomes 0 to 80, and 0.5 gives 40, not 30.
  const UIRect r = found->pixels.Intersect({0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)});
  // Inside by half a pixel, so a point at a fraction of 0 or 1 still hits the widget.
  at = glm::clamp(glm::vec2(r.xMin, r.yMin) + r.size() * where, glm::vec2(r.xMin, r.yMin) + 0.5f,
                  glm::vec2(r.xMax, r.yMax) - 0.5f);
  // Handlers are compared, not objects, since the press goes to the handler. HitTest is asked only
  // to name what is in the way.
  UIBehaviour* h = ui->HandlerAt(at);
  if (h != info.handler) {
    UIBehaviour* top = ui->HitTest(at);
    why = "widget '" + name + "' is covered at the point clicked by '" +
          (top && top->gameObject() ? top->gameObject()->name : std::string("?")) + "'";
    return false;
  }
  return true;
}

bool ScenarioRunner::UiAnimating() const {
  // Prefabs and inactive objects are passed over, as their state says nothing about what is moving
  // on screen and could hold up a click until its time limit.
  for (AnimatedContainer* c : AnimatedContainer::All()) {
    GameObject* o = c->gameObject();
    if (o && !o->isPrefab() && o->activeInHierarchy() && (c->isShowing() || c->isHiding())) return true;
  }
  return false;
}

// An empty `why` after a step means success; the first filled one ends the run. Steps that await
// nothing, such as "snapshot" or "fire", are followed by the next step in the same frame.
Routine ScenarioRunner::Run() {
  for (size_t i = 0; i < script.steps.size(); ++i) {
    const json& s = script.steps[i];
    const std::string key = StepKey(s);
    const json& v = s[key];
    std::string why;
    if (key == "wait") {
      co_await WaitSeconds(v.get<float>());
    } else if (key == "wait_real") {
      co_await WaitRealSeconds(v.get<float>());
    } else if (key == "wait_frames") {
      for (long n = v.get<long>(); n > 0; --n) co_await NextFrame();
    } else if (key == "time_speed_level") {
      if (GameManager* gm = GameManager::Instance) {
        // A new speed lifts the freeze, and CheckScenarioEnds counts on this when it allows a
        // game-time wait after this step.
        gm->MechanicSetTimeFreeze(false);
        gm->curSpeedState = static_cast<uint8_t>(v.get<int>());
        gm->curTimeSpeed = GameManager::SpeedOfLevel(v.get<int>());
        gm->UpdateTimeSpeed();
      }
    } else if (key == "freeze") {
      if (GameManager* gm = GameManager::Instance) gm->SetTimeFreeze(v.get<bool>());
    } else if (key == "snapshot") {
      // A name used twice keeps the later snapshot. With no world set, the step passes without
      // recording anything.
      if (world) snapshots[v.get<std::string>()] = StateReport(*world);
    } else if (key == "select") {
      const int id = WeaponsScenario::FindWeapon(v.get<std::string>());
      if (id < 0 || !WeaponsScenario::Select(id)) why = "unknown weapon '" + v.get<std::string>() + "'";
    } else if (key == "timer") {
      const std::string what = v.get<std::string>();
      // CheckScenarioWeapons does not look at "timer" steps, so a build without weapons is noticed
      // only here.
      if (!WeaponsScenario::Available()) why = "no detonation timer in this build";
      else if (what == "increase") WeaponsScenario::TimerIncrease();
      else if (what == "reduce") WeaponsScenario::TimerReduce();
      else if (what == "start") WeaponsScenario::TimerStart();
    } else if (key == "fire") {
      // The returned bool is not needed: on failure `why` is filled, and the check after the
      // branches stops the run.
      Fire(v, why);
    } else if (key == "click") {
      glm::vec2 at(0);
      // A player waits for a menu to finish sliding in before pressing in it; so does the step,
      // for a few real seconds at most.
      const double until = Time::unscaledTimeAsDouble() + 3.0;
      const glm::vec2 where = s.contains("at") ? glm::vec2(s["at"][0].get<float>(), s["at"][1].get<float>()) : glm::vec2(0.5f);
      // ClickPoint is tried at least once, and again each frame while something is animating. When
      // the time runs out, the reason from the last attempt remains in `why` and becomes the
      // error.
      while (!ClickPoint(v.get<std::string>(), where, at, why) && UiAnimating() && Time::unscaledTimeAsDouble() < until) {
        // Without this, a later successful attempt would still carry the old reason and count as a
        // failure.
        why.clear();
        co_await NextFrame();
      }
      if (why.empty()) {
        // The move is posted before the press so that the press lands on the new position. Press
        // and release are a frame apart, so there is a frame in which the button is held.
        InputSystem::PostMouseMove(at, at - Input::mousePosition());
        InputSystem::PostMouseButton(kMouseLeft, true);
        co_await NextFrame();
        InputSystem::PostMouseButton(kMouseLeft, false);
        co_await NextFrame();
      }
    } else if (key == "resize") {
      // The window's own resize when there is one, otherwise the event a window would send.
      if (Window* w = Window::Current())
        w->RequestSize(v[0].get<int>(), v[1].get<int>());
      else
        InputSystem::PostWindowResize(v[0].get<int>(), v[1].get<int>());
      co_await NextFrame();
    } else if (key == "key") {
      const Key k = InputSystem::KeyFromName(v.get<std::string>());
      InputSystem::PostKey(k, true);
      co_await NextFrame();
      InputSystem::PostKey(k, false);
      co_await NextFrame();
    } else if (key == "pointer") {
      const glm::vec2 at(v[0].get<float>(), v[1].get<float>());
      const glm::ivec2 screen = UISystem::Current() ? UISystem::Current()->screenSize() : Input::screenSize();
      // Valid pixels end just below the size: in a window 1280 wide, x = 1280 is already outside.
      // Negative values were refused by CheckStep.
      if (at.x >= static_cast<float>(screen.x) || at.y >= static_cast<float>(screen.y)) {
        why = "the point is outside the " + std::to_string(screen.x) + "x" + std::to_string(screen.y) + " window";
      } else {
        const int button = s.value("button", "left") == "right" ? kMouseRight : kMouseLeft;
        // A locked pointer does not travel: it neither turns the camera nor leaves the aim.
        InputSystem::PostMouseMove(at, Input::pointerLocked() ? glm::vec2(0) : at - Input::mousePosition());
        InputSystem::PostMouseButton(button, true);
        co_await NextFrame();
        InputSystem::PostMouseButton(button, false);
        co_await NextFrame();
      }
    }
    // Counted before the failure test, so a run that stops at step 3 reports 3 steps run.
    ++stepsRun;
    if (!why.empty()) {
      error = StepPlace(script.steps, i) + ": " + why;
      Log::Error("Scenario stopped at ", error);
      failed = true;
      break;
    }
  }
  // Set after success and failure alike; `failed` tells the two apart.
  finished = true;
}

}  // namespace qorm
