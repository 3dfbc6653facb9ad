/*
 * Builds one JSON object that describes the game at the moment of the call. StateReport passes the
 * same object through the functions in kSections, and each adds its own top-level keys. Where a
 * manager is absent, a section either leaves its keys out or writes zero or false, so a reader of
 * the report has to allow for both. The functions only read game state, except that the screen
 * section runs a UI layout before it looks at the widgets.
 */
#include "game/economy/MoneyManager.h"
#include "game/maps/CampaignManager.h"
#include "game/flow/StateReport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/fire/Flammable.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateEvents.h"
#include "game/maps/MapManager.h"
#include "game/flow/GameWorld.h"
#include "engine/sdk/NimbaraSDK.h"
#include "game/localisation/LanguageManager.h"
#include "game/store/ChineseStoreIntegration.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Debri.h"

namespace qorm {

namespace {
using nlohmann::json;

void ReportClock(const GameWorld&, json& j) {
  j["frames"] = Time::frameCount();
  j["game_time"] = Time::time();
  j["physics_steps"] = Time::fixedStepCount();
  j["time_scale"] = Time::timeScale();
  j["fixed_delta_time"] = Time::fixedDeltaTime();
}

// Without a DebriManager the whole section is left out, including the speed labels, which come
// from the GameManager.
void ReportStructure(const GameWorld& w, json& j) {
  DebriManager* dm = w.debriManager;
  if (dm) {
    int standing = 0, simulated = 0, frozen = 0;
    // Entries that no longer refer to an object test false and are not counted, so these three
    // numbers can be smaller than their lists. "tracked_debris" below is the plain list size.
    for (auto& r : dm->destructableList) standing += r ? 1 : 0;
    for (auto& r : dm->debrisActiveList) simulated += r ? 1 : 0;
    for (auto& r : dm->debrisFrozenList) frozen += r ? 1 : 0;
    j["total_blocks"] = dm->totalDestructables;
    j["standing_blocks"] = standing;
    j["progress"] = dm->mapProgress();
    j["progress_text"] = DebriManager::FloatToPrecent(dm->mapProgress());
    j["tracked_debris"] = dm->debrisList.size();
    j["simulated_debris"] = simulated;
    j["frozen_debris"] = frozen;
    j["burnt_blocks"] = dm->burntBlockAmount;
    j["burnt_debris"] = dm->burntDebriAmount;
    j["freeze_y"] = dm->freezeY;
    j["label_updates"] = dm->labelUpdates();
    j["progress_updates"] = dm->progressUpdates();
    // Starts as JSON null and turns into an object at the first label written, so with no labels
    // set the report holds null and not {}.
    nlohmann::json labels;
    auto put = [&](const char* name, const Ref<TextGraphic>& l) {
      if (l) labels[name] = l->text();
    };
    put("objectsAmount", dm->objectsAmount);
    put("debrisT", dm->debrisT);
    put("blocksT", dm->blocksT);
    put("frozT", dm->frozT);
    put("progressT", dm->progressT);
    if (GameManager* gm = w.gameManager) {
      put("speedT", gm->speedT);
      put("speedLvlT", gm->speedLvlT);
    }
    j["labels"] = labels;
  }
}

void ReportBodies(const GameWorld&, json& j) {
  Scene* scene = Scene::Current();
  int joints = 0, burning = 0;
  // Without a current scene both keys are still written, as 0.
  if (scene) {
    joints = static_cast<int>(scene->FindObjectsOfType<FixedJoint>().size());
    for (Flammable* f : scene->FindObjectsOfType<Flammable>()) burning += f->onFire() ? 1 : 0;
  }
  j["joints"] = joints;
  j["burning_bodies"] = burning;
}

void ReportTimeControl(const GameWorld& w, json& j) {
  if (GameManager* gm = w.gameManager) {
    j["speed_level"] = gm->curSpeedState;
    j["time_frozen"] = gm->timeFreeze;
    j["interpolate"] = GameManager::Interpolate;
  }
}

// What is on screen: the visible containers and every visible widget, as a player sees them.
void ReportScreen(const GameWorld&, json& j) {
  json screen = json::array(), canvases = json::array(), widgets = json::array();
  if (UISystem* ui = UISystem::Current()) {
    ui->Layout();  // handlers may have changed the tree since the frame's layout
    for (const UIVisibleObject& v : ui->visibleObjects()) {
      if (!v.onScreen) continue;
      GameObject* o = v.object;
      // Tested before the widget filter, so a container that is no widget itself is still listed.
      // One object can appear both in "screen" and in "widgets".
      if (auto* c = o->GetComponent<AnimatedContainer>(); c && (c->isVisible() || c->isShowing()))
        screen.push_back(o->name);
      const UIWidgetInfo info = UI::Describe(o);
      if (info.kind.empty()) continue;
      const UIRect& r = v.pixels;  // window pixels from the top-left: x, y, width, height
      json w = {{"name", o->name},
                {"kind", info.kind},
                {"text", info.text},
                {"rect", {std::lround(r.xMin), std::lround(r.yMin), std::lround(r.width()), std::lround(r.height())}}};
      // Written only for widgets with a handler: a missing "enabled" means there is nothing to
      // press, and false means it cannot be pressed now.
      if (info.handler) w["enabled"] = info.interactable;
      if (auto* t = o->GetComponent<Toggle>()) w["on"] = t->isOn();
      if (auto* s = o->GetComponent<Slider>()) w["value"] = s->value();
      widgets.push_back(std::move(w));
    }
    for (Canvas* c : Canvas::All())
      if (GameObject* o = c->gameObject(); o && !o->isPrefab() && o->activeInHierarchy() && c->enabled())
        canvases.push_back(o->name);
    const glm::ivec2 size = ui->screenSize();
    j["screen_size"] = {size.x, size.y};
  }
  // What each part that maps pixels believes the screen to be (they must agree after a resize).
  json sizes = json::object();
  const glm::ivec2 input = Input::screenSize();
  sizes["input"] = {input.x, input.y};
  sizes["camera"] = {Camera::screenWidth(), Camera::screenHeight()};
  if (Window* win = Window::Current()) {
    // Pixels and points are reported separately because they differ on high-density displays. Both
    // are left out when there is no window.
    sizes["window"] = {win->width(), win->height()};
    sizes["window_points"] = {win->pointWidth(), win->pointHeight()};
  }
  j["screen_sizes"] = std::move(sizes);
  j["pointer_locked"] = Input::pointerLocked();
  // These arrays are written even when there is no UI, and are then empty; "screen_size" is
  // missing in that case.
  j["screen"] = std::move(screen);
  j["canvases"] = std::move(canvases);
  j["widgets"] = std::move(widgets);
}

void ReportPrefs(const GameWorld&, json& j) {
  json prefs = json::object();
  for (const auto& [key, value] : Prefs::Current()->Entries()) {
    if (const float* f = std::get_if<float>(&value)) {
      // The float's shortest spelling, so a stored 9.81 reads 9.81 and not 9.8100004196167.
      char buf[32];
      // to_chars writes no terminating zero, so the string is built from the range up to `end`.
      // The shortest spelling of a float fits easily in 32 bytes.
      const auto end = std::to_chars(buf, buf + sizeof buf, *f).ptr;
      prefs[key] = std::strtod(std::string(buf, end).c_str(), nullptr);
    } else {
      // The remaining value types are stored unchanged. The explicit `&key = key` is there because
      // C++17 lambdas cannot capture a structured binding directly.
      std::visit([&, &key = key](const auto& v) { prefs[key] = v; }, value);
    }
  }
  j["prefs"] = std::move(prefs);
}

// The report's sections, in order. Each writes its own keys into the report.
struct Section {
  const char* name;
  void (*fill)(const GameWorld&, json&);
};
void ReportLanguage(const GameWorld&, json& j) {
  j["language"] = LanguageManager::GetLanguage();
  ChineseStoreIntegration* store = ChineseStoreIntegration::Instance;
  // "initialized" is false both when the store is absent and when it has not been initialized.
  j["sdk"] = {{"kind", NimbaraSDK::GetInstance()->kind()}, {"initialized", store && store->initialized}};
}

void ReportCampaign(const GameWorld&, json& j) {
  const MoneyManager* money = MoneyManager::Instance;
  // The sign is turned so that downward gravity reads as positive: a y of -9.81 is reported as
  // 9.81.
  j["gravity"] = -Physics::gravity().y;
  j["money"] = money ? money->moneyBalance : 0;
  j["stars"] = money ? money->starsBalance : 0;
  const CampaignManager* cm = CampaignManager::instance;
  // The fields keep their shape without a CampaignManager: playing is false, the mode reads
  // "sandbox" and the numbers are 0, so these values alone do not show that one exists.
  j["campaign"] = {{"playing", cm && cm->playingCampaign},
                   {"mode", cm && cm->isCampaignMode() ? "campaign" : "sandbox"},
                   {"pack", cm ? cm->curpack : 0},
                   {"level", cm ? cm->curLevel : 0},
                   {"stars_this_run", cm ? cm->MapStarsThisRun() : 0},
                   {"total_stars", cm ? cm->totalStars : 0}};
}

// Where the player is in the catalogue and the run: bundle, map, whether a level is played, the
// blocks of the map built, the terrain, and how many runs were recorded on the way out.
void ReportCatalogue(const GameWorld& w, json& j) {
  // The "catalogue" object is always written, but each manager adds its own fields, so those of an
  // absent manager are missing.
  json c = json::object();
  if (MapManager* mm = w.mapManager) {
    c["pack"] = mm->cpackid;
    c["map"] = mm->cmapid;
    c["playing"] = mm->IsPlaying();
    c["unlocked"] = mm->CurrentPackUnlocked();
    c["map_blocks"] = mm->BlocksOnMap();
  }
  if (GameManager* gm = w.gameManager) {
    c["terrain"] = gm->curTerID;
    c["runs_recorded"] = gm->runsRecorded();
  }
  if (GameStateEvents* e = GameStateEvents::Instance) c["in_gameplay"] = e->isInGamePlay;
  j["catalogue"] = std::move(c);
}

// The order here is the order in which the sections run, not the order in the output, as the JSON
// library sorts object keys. If two sections wrote the same key, the later one would win.
constexpr Section kSections[] = {
    {"clock", ReportClock},
    {"structure", ReportStructure},
    {"bodies", ReportBodies},
    {"time control", ReportTimeControl},
    {"screen", ReportScreen},
    {"prefs", ReportPrefs},
    {"language", ReportLanguage},
    {"catalogue", ReportCatalogue},
    {"campaign", ReportCampaign},
};
}  // namespace

nlohmann::json StateReport(const GameWorld& w) {
  json j = json::object();
  for (const Section& s : kSections) s.fill(w, j);
  return j;
}

}  // namespace qorm
