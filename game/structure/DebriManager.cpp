/*
 * Keeps the books on standing blocks and loose pieces, and derives progress, labels and level end
 * from them. Templates are prepared once, then SetDestructables arms the registered blocks and
 * fixes the total that progress is measured against. Broken blocks leave destructableList, while
 * their pieces ask DebriApprove for a place under the debris limit. A delayed pass freezes pieces
 * that have come to rest. Label and progress requests are merged, and a progress update informs
 * listeners, money and the campaign, which may start the level-end timer.
 */
#include "game/structure/DebriManager.h"

#include "game/economy/MoneyManager.h"
#include "game/maps/CampaignManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/structure/Debri.h"
#include "game/structure/Destructable.h"
#include "game/structure/ExplosionRigid.h"
#include "game/structure/MaterialType.h"
#include "game/structure/StructureContent.h"
#include "game/weapons/Weaponry.h"

namespace qorm {

DebriManager* DebriManager::instance = nullptr;

namespace {
template <typename T>
bool RemoveRef(std::vector<Ref<T>>& list, T* item) {
  // Compare handles, not targets: no table look-up per entry.
  const HandleId id = item->Handle();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Id() == id) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}
void SetLabel(const Ref<TextGraphic>& label, const std::string& text) {
  if (TextGraphic* l = label.Get()) l->SetText(text);
}
}  // namespace

DebriManager::DebriManager() = default;
DebriManager::DebriManager(const DebriManager& o) = default;
DebriManager::~DebriManager() {
  if (instance == this) instance = nullptr;
}

void DebriManager::Awake() {
  instance = this;
  if (AnimatedContainer* btn = finishLevelBtn.Get()) btn->InstantHide();
  StartRoutine(PrepareTemplates());
}

void DebriManager::Start() {}

Routine DebriManager::PrepareTemplates() {
  // This routine never suspends, so nothing sees the flag set while templates are half prepared.
  demolishedCreated = true;
  for (auto* list : {&demolishedPrefabsList, &demolishedSingleMatPrefabsList}) {
    for (auto& ref : *list) {
      GameObject* tmpl = ref.Get();
      if (!tmpl || tmpl->transform().childCount() == 0) continue;
      // The first child stands for the whole template. Preparing it again would add components
      // twice and shrink the pieces further.
      if (tmpl->transform().GetChild(0)->gameObject()->GetComponent<Debri>()) continue;  // prepared before
      std::vector<Debri*> pieces;
      for (Transform* child : tmpl->transform().children()) {
        GameObject* piece = child->gameObject();
        pieces.push_back(piece->AddComponent<Debri>());
        piece->AddComponent<ExplosionRigid>();
      }
      for (Debri* d : pieces) d->PreInitialize();
    }
  }
  // Blocks may have asked to be armed before the templates were ready; that request is served
  // here.
  if (reqDestrutableUpd) SetDestructables();
  co_return;
}

int32_t DebriManager::DestructableApprove(Destructable* destr) {
  const float y = destr->transform().position().y;
  // The lowest and highest block feed the freeze height worked out in SetDestructables.
  minDestrY = std::min(minDestrY, y);
  maxDestrY = std::max(maxDestrY, y);
  destructableList.emplace_back(destr);
  RequestCountLabels();
  // This is the place at registration; later removals close gaps, so it must not be used as a
  // lasting index.
  return static_cast<int32_t>(destructableList.size()) - 1;
}

void DebriManager::RemoveDestructable(Destructable* destr) {
  RemoveRef(destructableList, destr);
  RequestCountLabels();
  RequestProgressUpdate();
}

// Below the limit a piece is simply appended. At the limit calls alternate between refusing the
// newcomer, with -1, and letting it replace a random active piece, so about half of a late burst
// still appears. With a limit below 2 newcomers are refused outright once it is reached.
int32_t DebriManager::DebriApprove(Debri* debr, bool activated) {
  int32_t index;
  const int32_t count = static_cast<int32_t>(debrisActiveList.size());
  if (count < maxDebris) {
    debrisActiveList.emplace_back(debr);
    index = count;
  } else if (maxDebris < 2) {
    return -1;
  } else {
    const bool was = replaceDebri;
    replaceDebri = !replaceDebri;
    if (was) {
      index = -1;
    } else {
      index = Random::Range(0, count);
      if (Debri* old = debrisActiveList[static_cast<size_t>(index)].Get()) {
        // Cleared before Dissolve so that it does not call RemoveDebri, which would erase the slot
        // and shift the list while index is still in use.
        old->listID = -1;
        Untrack(old);
        old->Dissolve();
      }
      debrisActiveList[static_cast<size_t>(index)] = debr;
    }
  }
  // The freezer starts once more than a tenth of the limit is active, so above 20 for a limit of
  // 200, and freezerStarted keeps a second pass from overlapping it.
  if (!freezerStarted && freezeBodies && static_cast<int32_t>(debrisActiveList.size()) > maxDebris / 10)
    StartRoutine(FreezerPass());
  // A piece that was active before is still in debrisList, so tracking it again would list it
  // twice.
  if (index != -1 && !activated) Track(debr);
  RequestCountLabels();
  return index;
}

void DebriManager::DeactivateDebri(Debri* debr) {
  RemoveRef(debrisActiveList, debr);
  RequestCountLabels();
}

void DebriManager::RemoveFromForzen(Debri* debr) { RemoveRef(debrisFrozenList, debr); }

void DebriManager::Track(Debri* debr) {
  // The stored place must match the entry appended next; Untrack relies on it to avoid a search.
  debr->trackedAt_ = static_cast<int32_t>(debrisList.size());
  debrisList.emplace_back(debr);
}

void DebriManager::Untrack(Debri* debr) {
  if (debr->trackedAt_ < 0) return;  // never listed, or already taken off
  const auto at = static_cast<size_t>(debr->trackedAt_);
  debr->trackedAt_ = -1;
  // The list's order means nothing: the last entry fills the gap. A stale place (after a clear)
  // falls back to a search.
  if (at >= debrisList.size() || debrisList[at].Id() != debr->Handle()) {
    // The erase shifts later entries, whose stored places no longer match; they take this same
    // path when their turn comes.
    RemoveRef(debrisList, debr);
    return;
  }
  debrisList[at] = debrisList.back();
  debrisList.pop_back();
  // Taking B from A, B, C, D puts D in place 1 and updates its record. If the piece was itself
  // last, nothing moved.
  if (at < debrisList.size())
    if (Debri* moved = debrisList[at].Get()) moved->trackedAt_ = static_cast<int32_t>(at);
}

void DebriManager::RemoveDebri(Debri* debr) {
  Untrack(debr);
  RemoveRef(debrisActiveList, debr);
  RequestCountLabels();
}

void DebriManager::ClearAll() {
  // Zero marks that no level is set up, which mapProgress and ProgressUpdate check for. The lists
  // are emptied, but the objects in them are not destroyed here.
  totalDestructables = 0;
  debrisList.clear();
  debrisActiveList.clear();
  destructableList.clear();
  debrisFrozenList.clear();
  RequestCountLabels();
}

void DebriManager::RequiresDestructableUpdate() {
  if (demolishedCreated)
    SetDestructables();
  else
    reqDestrutableUpd = true;
}

void DebriManager::SetDestructables() {
  reqDestrutableUpd = false;
  for (auto& ref : destructableList) {
    Destructable* d = ref.Get();
    if (!d) continue;
    const bool single = d->materialType && d->materialType->singleMaterial;
    GameObject* tmpl = GetDemolishedBlockPrefabFor(d, single);
    if (!tmpl) {
      Log::Error("No pre-fractured template to arm block '", d->gameObject()->name, "'");
      // The block stays unarmed but still counts towards the total below.
      continue;
    }
    d->SetDemolishedModel(tmpl);
  }
  // The baseline for progress, so the level's blocks must be registered before this runs.
  totalDestructables = static_cast<int32_t>(destructableList.size());
  RequestProgressUpdate();
  // With blocks from height 0 to 15 this gives 5, and the freezer considers pieces below that.
  freezeY = (maxDestrY - minDestrY) / 3.75f + 1;
}

GameObject* DebriManager::GetDemolishedBlockPrefab() {
  if (demolishedPrefabsList.empty()) return nullptr;
  return demolishedPrefabsList[static_cast<size_t>(Random::Range(0, static_cast<int>(demolishedPrefabsList.size())))].Get();
}

GameObject* DebriManager::GetDemolishedBlockPrefabSingleMat() {
  if (demolishedSingleMatPrefabsList.empty()) return nullptr;
  return demolishedSingleMatPrefabsList[static_cast<size_t>(
                                            Random::Range(0, static_cast<int>(demolishedSingleMatPrefabsList.size())))]
      .Get();
}

GameObject* DebriManager::GetDemolishedBlockPrefabFor(const Destructable* d, bool single) {
  const auto& list = single ? demolishedSingleMatPrefabsList : demolishedPrefabsList;
  // Shapes differ (cubes, columns, wedges...): pieces must fill the block they replace.
  std::vector<GameObject*> fitting;
  for (auto& ref : list)
    if (GameObject* t = ref.Get())
      if (auto* info = t->GetComponent<PrefracturedModel>(); info && d && info->blockType == d->blockType)
        fitting.push_back(t);
  // Without a template of the block's own shape, a random one of the right material kind is used.
  if (fitting.empty()) return single ? GetDemolishedBlockPrefabSingleMat() : GetDemolishedBlockPrefab();
  return fitting[static_cast<size_t>(Random::Range(0, static_cast<int>(fitting.size())))];
}

float DebriManager::mapProgress() const {
  // No level set up: nothing has been destroyed (rather than dividing by zero).
  if (totalDestructables <= 0) return 0;
  // With 150 of 200 blocks standing the result is 0.25.
  return 1.0f - static_cast<float>(destructableList.size()) / static_cast<float>(totalDestructables);
}

std::string DebriManager::FloatToPrecent(float ratio) {
  // The digits below are cut, not rounded: 0.4567 gives 45 and 6, so "45.6%". From 0.995 on the
  // text jumps to the full value.
  if (ratio >= 0.995f) return "100%";
  const int whole = static_cast<int>(std::fmod(ratio * 100.0f, 100.0f));
  const int tenth = static_cast<int>(std::fmod(ratio * 1000.0f, 10.0f));
  return std::to_string(whole) + "." + std::to_string(tenth) + "%";
}

void DebriManager::FinishLevelButtonSetActive(bool act) {
  if (AnimatedContainer* btn = finishLevelBtn.Get()) act ? btn->Show() : btn->Hide();
}

void DebriManager::FinishLevel() {
  FinishLevelButtonSetActive(false);
  CampaignManager* cm = CampaignManager::instance;
  // Without a campaign the current progress stands in for the best one.
  SetLabel(progressBestT, FloatToPrecent(cm ? cm->maxProgress() : mapProgress()));
  if (cm) cm->MechanicLevelDone();
}

namespace {
// With no Weaponry there is nothing left to fire, which counts as spent.
bool CampaignWeaponsSpent() { return !Weaponry::instance || Weaponry::instance->AllGunsUsed(); }
}  // namespace

void DebriManager::RestartLevelDoneTimer() {
  // Each restart begins the wait afresh, so blocks that keep falling push the finish button back.
  StopRoutine(levelDoneTimer_);
  levelDoneTimer_ = StartRoutine(LevelDoneTimer());
}

Routine DebriManager::LevelDoneTimer() {
  for (;;) {
    // Taken anew on each round, so the comparison covers just the latest wait.
    const size_t standing = destructableList.size();
    co_await EndOfFrame();
    co_await WaitSeconds(kLevelDoneSeconds);
    // More blocks than before: a new level was set up meanwhile.
    if (destructableList.size() > standing) co_return;
    if (CampaignWeaponsSpent()) {
      FinishLevelButtonSetActive(true);
      co_return;
    }
    // Weapons left: look again in ten seconds.
  }
}

int32_t DebriManager::GetDestroyedAmount() const {
  return totalDestructables - static_cast<int32_t>(destructableList.size());
}

glm::vec3 DebriManager::GetRandomBlockPos() const {
  std::vector<const Destructable*> alive;
  for (auto& r : destructableList)
    if (r) alive.push_back(r.Get());
  // The origin is returned when no block is left, so callers cannot tell that from a block
  // standing there.
  if (alive.empty()) return glm::vec3(0);
  return alive[static_cast<size_t>(Random::Range(0, static_cast<int>(alive.size())))]->transform().position();
}

void DebriManager::CheckForDebrisOverLimit() {
  const int32_t excess = static_cast<int32_t>(debrisActiveList.size()) - maxDebris;
  if (excess <= 0) return;
  // Trimmed entries stay listed until their pieces are gone; the freezer sweeps them out.
  std::vector<Debri*> trim;
  for (int32_t i = 0; i < excess; ++i)
    if (Debri* d = debrisActiveList[static_cast<size_t>(i)].Get()) trim.push_back(d);
  for (Debri* d : trim) {
    // As in DebriApprove, this stops Dissolve from removing the entry itself.
    d->listID = -1;
    Untrack(d);
    d->Dissolve();
  }
}

std::vector<Rigidbody*> DebriManager::GetAllRigidbodies() const {
  std::vector<Rigidbody*> out;
  for (auto& r : destructableList)
    if (Destructable* d = r.Get()) {
      if (Rigidbody* rb = d->GetComponent<Rigidbody>())
        out.push_back(rb);
      else
        Log::Info("Uncooldestructable at ", d->transform().position().x, ",", d->transform().position().y, ",",
                  d->transform().position().z);
    }
  // debrisList also holds frozen pieces, which the active list does not, so they are included
  // here.
  for (auto& r : debrisList)
    if (Debri* d = r.Get()) {
      if (Rigidbody* rb = d->GetComponent<Rigidbody>())
        out.push_back(rb);
      else
        Log::Info("Uncooldebri at ", d->transform().position().x, ",", d->transform().position().y, ",",
                  d->transform().position().z);
    }
  return out;
}

void DebriManager::SwitchInterpolationMode() {
  std::vector<Rigidbody*> bodies = GetAllRigidbodies();
  for (Rigidbody* rb : bodies) rb->interpolate = GameManager::Interpolate;
  Log::Info("Updated interpolation mode fro:", bodies.size());
}

// Compares positions at two moments to find resting pieces. With a check frequency of 1 it waits 2
// seconds, notes the low pieces, waits 0.9 seconds more and freezes those that moved less than
// freezeSleepOffset. It makes one pass; a later DebriApprove starts the next.
Routine DebriManager::FreezerPass() {
  freezerStarted = true;
  co_await WaitSeconds(2.0f / freezeCheckFrequency);
  std::vector<std::pair<Ref<Debri>, glm::vec3>> candidates;
  // Walking backwards lets dead entries be erased without skipping any.
  for (size_t i = debrisActiveList.size(); i-- > 0;) {
    Debri* d = debrisActiveList[i].Get();
    if (!d) {
      debrisActiveList.erase(debrisActiveList.begin() + static_cast<std::ptrdiff_t>(i));
      Log::Info(i, " null of ", debrisActiveList.size());
      continue;
    }
    const glm::vec3 p = d->transform().position();
    if (p.y < freezeY) candidates.emplace_back(Ref<Debri>(d), p);
  }
  co_await WaitSeconds(0.9f / freezeCheckFrequency);
  freezerStarted = false;
  for (auto& [ref, before] : candidates) {
    // The piece may have been destroyed during the wait, which is why candidates hold a Ref.
    Debri* d = ref.Get();
    if (!d || d->frozen) continue;
    if (glm::distance(before, d->transform().position()) < freezeSleepOffset) {
      // Freeze takes the piece off debrisActiveList; the loop runs over the separate candidate
      // list, so that does not disturb it.
      d->Freeze();
      debrisFrozenList.emplace_back(d);
    }
  }
  RequestCountLabels();
}

void DebriManager::RequestCountLabels() {
  // Many changes in one frame lead to a single refresh. The active check comes before the flag is
  // set, since a routine that cannot run would never clear it.
  if (rigidsAmountWasUpdated || !gameObject() || !gameObject()->activeInHierarchy()) return;
  rigidsAmountWasUpdated = true;
  StartRoutine(CountLabels());
}

Routine DebriManager::CountLabels() {
  co_await EndOfFrame();
  co_await EndOfFrame();
  // Cleared before the counts are read, so any later change can request another refresh.
  rigidsAmountWasUpdated = false;
  ++labelUpdates_;
  SetLabel(objectsAmount, std::to_string(destructableList.size() + debrisActiveList.size()));
  SetLabel(debrisT, std::to_string(debrisList.size()));
  SetLabel(blocksT, std::to_string(destructableList.size()));
  SetLabel(frozT, std::to_string(debrisFrozenList.size()));
}

void DebriManager::RequestProgressUpdate() {
  if (progressWasUpdated || !gameObject() || !gameObject()->activeInHierarchy()) return;
  progressWasUpdated = true;
  StartRoutine(ProgressUpdate());
}

Routine DebriManager::ProgressUpdate() {
  co_await EndOfFrame();
  // Cleared ahead of the early exit below, or an update without a level would block later
  // requests.
  progressWasUpdated = false;
  if (totalDestructables == 0) co_return;
  ++progressUpdates_;
  const float progress = mapProgress();
  const std::string text = FloatToPrecent(progress);
  SetLabel(progressT, text);
  SetLabel(progressT2, text);
  for (auto& listener : progressListeners) listener(progress);
  if (MoneyManager* money = MoneyManager::Instance) money->UpdateRunEarnings(progress);
  if (CampaignManager* cm = CampaignManager::instance; cm && cm->playingCampaign) {
    cm->CheckPorgress(progress);
    // Once the weapons are spent, each progress update restarts the wait, so the finish button
    // appears after destruction has paused.
    if (CampaignWeaponsSpent()) RestartLevelDoneTimer();
  }
}

}  // namespace qorm
