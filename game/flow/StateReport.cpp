#include "game/flow/StateReport.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/fire/Flammable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Debri.h"

namespace qorm {

nlohmann::json StateReport(const GameWorld& w) {
  nlohmann::json j;
  j["frames"] = Time::frameCount();
  j["game_time"] = Time::time();
  j["physics_steps"] = Time::fixedStepCount();
  j["time_scale"] = Time::timeScale();
  j["fixed_delta_time"] = Time::fixedDeltaTime();
  DebriManager* dm = w.debriManager;
  if (dm) {
    int standing = 0, simulated = 0, frozen = 0;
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
  Scene* scene = Scene::Current();
  int joints = 0, burning = 0;
  if (scene) {
    joints = static_cast<int>(scene->FindObjectsOfType<FixedJoint>().size());
    for (Flammable* f : scene->FindObjectsOfType<Flammable>()) burning += f->onFire() ? 1 : 0;
  }
  j["joints"] = joints;
  j["burning_bodies"] = burning;
  if (GameManager* gm = w.gameManager) {
    j["speed_level"] = gm->curSpeedState;
    j["time_frozen"] = gm->timeFreeze;
    j["interpolate"] = GameManager::Interpolate;
  }
  return j;
}

}  // namespace qorm
