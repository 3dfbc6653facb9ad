/*
 * Pages through the bundles and their maps, builds what is selected and hands it over to be
 * played. cpackid and cmapid are the shared selection; a change to them is followed by
 * RecreateMapBundle or RecreateMap, which refresh the labels and start a routine that clears the
 * old map and shows the new choice. StartSelectedLevel then checks the lock and passes the level
 * to CampaignManager. Map data goes through ReadMap, which only checks and parses, and LoadMap,
 * which builds the blocks under currentMap and arms them some frames later. Both building and
 * previews need content to be set first.
 */
#include "game/maps/MapManager.h"

#include "game/maps/CampaignManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateEvents.h"
#include "game/flow/Menus.h"
#include "game/maps/MapPackSO.h"
#include "game/maps/PackPreview.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/records/UserLogger.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/structure/StructureContent.h"
#include "game/weapons/WeaponsSetup.h"

namespace qorm {

MapManager* MapManager::instance = nullptr;

namespace {
bool Shown(AnimatedContainer* c) { return c && (c->isVisible() || c->isShowing()); }
// Shown, and so is every container it sits in: what the player actually sees.
bool OnScreen(AnimatedContainer* c) {
  if (!Shown(c) || !c->gameObject()->activeInHierarchy()) return false;
  // A container can be shown while one further up is hidden, so the whole parent chain is walked
  // before a key press may act on it.
  for (Transform* t = c->transform().parent(); t; t = t->parent())
    if (auto* up = t->gameObject()->GetComponent<AnimatedContainer>(); up && !Shown(up)) return false;
  return true;
}
void ShowIfHidden(AnimatedContainer* c) {
  if (c && !Shown(c)) c->Show();
}
void HideIfShown(AnimatedContainer* c) {
  if (Shown(c)) c->Hide();
}
void SetText(const Ref<TextGraphic>& label, const std::string& text) {
  if (TextGraphic* l = label.Get()) l->SetText(text);
}
// Objects already in the wanted state are skipped, so repeated refreshes cause no needless
// activation calls.
void SetActive(const Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.Get(); o && o->activeSelf() != on) o->SetActive(on);
}
// Meant for steps of one, not as a modulo: with 5 entries, 5 gives 0 and -1 gives 4, but 7 also
// gives 0. An empty list gives 0, so callers still have to check the index before using it.
int Wrap(int value, int count) {
  if (count <= 0) return 0;
  if (value >= count) return 0;
  if (value < 0) return count - 1;
  return value;
}
}  // namespace

MapManager::~MapManager() {
  if (instance == this) instance = nullptr;
}

void MapManager::Awake() {
  instance = this;
  // The jump key doubles as the confirm key of the catalogue; TryPickMap ignores it unless one of
  // the two lists is on screen.
  inputs.Player().Jump.performed += [this](const InputActionContext&) { TryPickMap(); };
  inputs.Enable();
  // Blocks register on their first frame; four frames on, everything on show is armed.
  if (armAtCreation) arming_ = StartRoutine(ArmLater());
  for (MapPackSO* pack : mappacks) {
    if (!pack) continue;
    pack->CheckStatus();
    // Each bundle gets one hidden preview, kept for later visits; BuildPreview gives null while
    // content is unset.
    if (!pack->previewObject_OnScene) pack->previewObject_OnScene = BuildPreview(pack->previewObject, "Bundle preview");
  }
}

// ---- bundles and maps ----

MapPackSO* MapManager::CurrentPack() const {
  // Out-of-range ids are allowed and give null, so callers test the result rather than the id.
  if (cpackid < 0 || cpackid >= static_cast<int>(mappacks.size())) return nullptr;
  return mappacks[static_cast<size_t>(cpackid)];
}

// The pointer leads into the pack's own map list, so it must not be kept across a change to that
// list or to the selection.
const MapTemplate* MapManager::CurrentTemplate() const {
  MapPackSO* pack = CurrentPack();
  if (!pack || cmapid < 0 || cmapid >= static_cast<int>(pack->maps.size())) return nullptr;
  return &pack->maps[static_cast<size_t>(cmapid)];
}

bool MapManager::CurrentPackUnlocked() const {
  MapPackSO* pack = CurrentPack();
  return pack && pack->isUnlocked();
}

void MapManager::ShowMapBundles() {
  ShowIfHidden(_selectMapBundleContainer.Get());
  HideIfShown(_selectMapContainer.Get());
  HideIfShown(_showBundlesContainerBtn.Get());
  RecreateMapBundle();
}

void MapManager::NextPackID(bool next) {
  cpackid = Wrap(cpackid + (next ? 1 : -1), static_cast<int>(mappacks.size()));
  // A map index means something only within its bundle, so a change of bundle goes back to the
  // first map.
  cmapid = 0;
  RecreateMapBundle();
}

void MapManager::SwitchToPack(int packID) {
  // Taken as given, without wrapping. An id out of range leaves CurrentPack null, so the bundle
  // name is empty and no preview appears.
  cpackid = packID;
  cmapid = 0;
  RecreateMapBundle();
}

void MapManager::SelectMapBundle() {
  SetActive(easterPanel, false);
  HideBundlePreviews();
  HideIfShown(_selectMapBundleContainer.Get());
  ShowIfHidden(_selectMapContainer.Get());
  ShowIfHidden(_showBundlesContainerBtn.Get());
  RecreateMap();
  Log::Info("Analytics: Picked_MapBundle_", cpackid);
}

void MapManager::NextMapID(bool next) {
  MapPackSO* pack = CurrentPack();
  // Without a current bundle the count is 0, and Wrap settles on 0.
  cmapid = Wrap(cmapid + (next ? 1 : -1), pack ? static_cast<int>(pack->maps.size()) : 0);
  RecreateMap();
}

void MapManager::OpenLevelsView() {
  AnimatedContainer* maps = _selectMapContainer.Get();
  AnimatedContainer* bundles = _selectMapBundleContainer.Get();
  // If both lists are showing, the bundle list wins: the map list is hidden at once, so the test
  // below takes the bundle branch.
  if (Shown(maps) && Shown(bundles)) maps->InstantHide();
  if (!Shown(maps)) {
    if (AnimatedContainer* b = _showBundlesContainerBtn.Get()) b->InstantHide();
    RecreateMapBundle();
    ShowIfHidden(bundles);
  } else {
    ShowIfHidden(maps);
    ShowIfHidden(_showBundlesContainerBtn.Get());
    RecreateMap();
  }
  if (GameManager* gm = GameManager::Instance) gm->MechanicSetTimeFreeze(false);
}

// The map list is tried first. During play neither list is on screen, so the same key press does
// nothing here.
void MapManager::TryPickMap() {
  if (OnScreen(_selectMapContainer.Get()))
    StartSelectedLevel();
  else if (OnScreen(_selectMapBundleContainer.Get()))
    SelectMapBundle();
}

void MapManager::OpenRandomPremadeMap() {
  // With no bundles there is no index to draw, and the selection stays as it was.
  if (mappacks.empty()) return;
  cpackid = Random::Range(0, static_cast<int>(mappacks.size()));
  MapPackSO* pack = CurrentPack();
  cmapid = pack ? Random::Range(0, static_cast<int>(pack->maps.size())) : 0;
  RecreateMap();
}

void MapManager::RefreshMapPickerUI() {
  ShowIfHidden(_masterSoloPanel.Get());
  ShowIfHidden(_soloPanel.Get());
}

void MapManager::ResetForMP() {
  cpackid = cmapid = 0;
  ShowMapBundles();
}

// ---- building what is shown ----

void MapManager::HideBundlePreviews() {
  for (MapPackSO* pack : mappacks)
    if (pack) SetActive(pack->previewObject_OnScene, false);
}

void MapManager::RecreateMapBundle() {
  HideIfShown(_randomMapControlsContainer.Get());
  HideIfShown(_challengeTgl.Get());
  HideIfShown(_percentageContainer.Get());
  isPlaying = false;
  MapPackSO* pack = CurrentPack();
  SetActive(easterPanel, pack && pack->isUnlocked());
  SetText(curBundleNameT, pack ? pack->GetBundleName() : std::string());
  // Ids count from 0 and the label from 1, so cpackid 0 of 4 bundles reads "1/4".
  SetText(curBundleT, std::to_string(cpackid + 1) + "/" + std::to_string(mappacks.size()));
  if (MapPickerInfo* info = pickerInfo.Get()) info->Refresh();
  // All four routines can still change the scene or start a level after a wait. Left running, a
  // pending retry could start a map while the player is back on the bundle page.
  StopRoutine(mapRecreationC);
  StopRoutine(bundleRoutine_);
  StopRoutine(retryRoutine_);
  StopRoutine(easterRoutine_);
  bundleRoutine_ = StartRoutine(BundleRoutine());
}

Routine MapManager::BundleRoutine() {
  // This also hides every bundle preview, so the one switched on after the wait is the only one on
  // show.
  DestroyCurMap();
  if (DebriManager* dm = DebriManager::instance) dm->ClearAll();
  co_await EndOfFrame();
  if (MapPackSO* pack = CurrentPack()) SetActive(pack->previewObject_OnScene, true);
}

void MapManager::RecreateMap() {
  if (GameStateEvents* e = GameStateEvents::Instance) e->GameplayStopEvent();
  HideIfShown(_randomMapControlsContainer.Get());
  ShowIfHidden(_challengeTgl.Get());
  // Campaign mode is the challenge toggle being on.
  MapPickerInfo* info = pickerInfo.Get();
  // The percentages belong to campaign play, so they follow the challenge toggle and stay hidden
  // in sandbox mode.
  if (info && info->challengeOn()) {
    if (Shown(_challengeTgl.Get())) ShowIfHidden(_percentageContainer.Get());
  } else {
    HideIfShown(_percentageContainer.Get());
  }
  isPlaying = false;
  MapPackSO* pack = CurrentPack();
  SetText(curLevelT, std::to_string(cmapid + 1) + "/" + std::to_string(pack ? pack->maps.size() : 0));
  if (info) info->Refresh();
  RefreshPurchaseBtn();
  // Quick paging replaces the rebuild still waiting, so only the last map chosen gets built.
  StopRoutine(mapRecreationC);
  mapRecreationC = StartRoutine(MapRoutine());
}

// Clears first, waits for the end of the frame, then builds. The template must carry its instance
// settings, which are read here without a check.
Routine MapManager::MapRoutine() {
  DestroyCurMap();
  if (DebriManager* dm = DebriManager::instance) dm->ClearAll();
  co_await EndOfFrame();
  // Looked up after the wait, so it reflects the selection at that moment rather than at the time
  // of the call.
  const MapTemplate* t = CurrentTemplate();
  if (!t) co_return;
  std::string error;
  if (!LoadMap(t->data, t->file, error)) {
    Log::Error(error);
    co_return;
  }
  // Must follow LoadMap, which sets the force from the map file. Here the stored preference times
  // the map's own factor replaces it: 2000 with a factor of 1.5 gives 3000.
  if (DebriManager* dm = DebriManager::instance)
    dm->connectionForce = Prefs::GetFloat("ConnectionForce", 2000) * t->instance->connectionForceMult;
  PlaceBarrelsAt(*gameObject()->scene(), t->barrels);
  co_await EndOfFrame();
  // Also replaces a value LoadMap took from the file, this time with the template's block health.
  if (GameManager* gm = GameManager::Instance) gm->SetObjectHealth(t->instance->objectHealth);
  mapRecreationC = {};
}

void MapManager::RefreshPurchaseBtn() {
  if (CurrentPackUnlocked()) {
    SetActive(_purchaseReq, false);
    SetActive(_unlockAdReadyLabel, false);
    return;
  }
  SetActive(_purchaseReq, true);
  // No advert manager yet, so the map-free-use advert is never ready.
  const bool adReady = false;
  SetActive(_unlockAdReadyLabel, adReady);
  if (!adReady) Log::Info("Ad is not ready for MapFreeUse");
}

// ---- starting ----

void MapManager::StartSelectedLevel() {
  if (GameStateEvents* e = GameStateEvents::Instance) e->GameplayStartEvent();
  StartSelectedLevel_Mechanic();
}

void MapManager::StartSelectedLevel_Mechanic() {
  if (!CurrentPackUnlocked()) {
    // StartSelectedLevel has already announced the start of play, so a locked bundle takes that
    // back before turning to the advert.
    if (GameStateEvents* e = GameStateEvents::Instance) e->GameplayStopEvent();
    WatchAdForFreeUse();
    return;
  }
  if (!CurrentTemplate()) return;
  UISignals::Send("Map", "Start");
  isPlaying = true;
  Log::Info("Analytics: Picked_Bundle_", cpackid, "_Map_", cmapid);
  if (GameManager* gm = GameManager::Instance) gm->PlayPremadeMap();
  // CampaignManager sets the mode and runs the rest of the start; cmapid becomes its curLevel.
  if (CampaignManager* cm = CampaignManager::instance) cm->StartLevel(cmapid);
}

void MapManager::WatchAdForFreeUse() {
  // The advert manager comes later; until then the map-free-use advert is never ready.
  Log::Info("Ad is not ready for MapFreeUse");
  if (UserLogger* log = UserLogger::Instance) log->LogMessage("Ad is not ready", 2);
}

void MapManager::GrantFreeUse() {
  UISignals::Send("Ad", "FreeMap");
  // Unlocking comes before the start, because StartSelectedLevel turns a locked bundle away.
  if (MapPackSO* pack = CurrentPack(); pack && !pack->isUnlocked()) pack->Purchase();
  StartSelectedLevel();
}

// Rebuilds the current selection and queues its start. CampaignManager's NextLevel uses the same
// path after moving cpackid and cmapid on.
void MapManager::RetryLevel() {
  RecreateMap();
  StopRoutine(retryRoutine_);
  retryRoutine_ = StartRoutine(RetryRoutine());
}

Routine MapManager::RetryRoutine() {
  // MapRoutine, started just before, waits for two ends of frame, so by the third the blocks are
  // built and their health is set. Shortening this could start the level on a map that is not
  // finished.
  for (int i = 0; i < 3; ++i) co_await EndOfFrame();
  StartSelectedLevel();
}

// ---- the current map ----

GameObject* MapManager::GetMapTransform() {
  // Callers get a usable parent even when no map exists: the lack is logged and an empty root is
  // made, which then becomes the current map.
  if (GameObject* m = currentMap.Get()) return m;
  Log::Error("Null parent map");
  return GetNewEmptyMap();
}

GameObject* MapManager::GetNewEmptyMap() {
  DestroyCurMap();
  GameObject* root = gameObject()->scene()->CreateObject("BuilderMapParent");
  currentMap = root;
  return root;
}

void MapManager::DestroyCurMap() {
  HideBundlePreviews();
  // Removed at once rather than at the end of the frame, so the old blocks are gone before new
  // ones are created.
  if (GameObject* old = currentMap.Get()) gameObject()->scene()->DestroyImmediate(old);
  currentMap = {};
}

MapInstance* MapManager::GetCurrentMapInstance() const {
  const MapTemplate* t = CurrentTemplate();
  return t ? t->instance.get() : nullptr;
}

// The campaign data belongs to the template and not to the objects in the scene, so the stars
// earned on a map outlast a rebuild or retry.
MapCompaign* MapManager::GetCurrentMapCampaign() const {
  const MapTemplate* t = CurrentTemplate();
  return t ? t->campaign.get() : nullptr;
}

// The built map comes first; on the bundle page there is none, and the active preview is returned
// instead.
GameObject* MapManager::ShownObject() const {
  if (GameObject* m = currentMap.Get()) return m;
  if (MapPackSO* pack = CurrentPack())
    if (GameObject* p = pack->previewObject_OnScene.Get(); p && p->activeSelf()) return p;
  return nullptr;
}

int MapManager::BlocksOnMap() const {
  GameObject* m = currentMap.Get();
  if (!m) return 0;
  int n = 0;
  // Counts direct children of the map root only, which is where LoadMap puts the blocks.
  for (Transform* c : m->transform().children())
    if (c->gameObject()->GetComponent<Destructable>()) ++n;
  return n;
}

// ---- hidden preview mode ----

void MapManager::ClickEasterBtn() {
  // The tenth click shows the button and starts the count again, so it takes ten more to bring it
  // back once it is hidden.
  if (++easterclicks >= 10) {
    SetActive(easterStartBtn, true);
    easterclicks = 0;
  }
}

void MapManager::StartEaster() {
  StopRoutine(easterRoutine_);
  easterRoutine_ = StartRoutine(EasterRoutine());
}

// Plays a copy of the bundle preview as if it were a map.
Routine MapManager::EasterRoutine() {
  if (UserLogger* log = UserLogger::Instance) log->LogMessageWhite("EASTER START", 2);
  GameManager* gm = GameManager::Instance;
  if (gm) gm->MechanicSetTimeFreeze(true);
  MapPackSO* pack = CurrentPack();
  GameObject* preview = pack ? pack->previewObject_OnScene.Get() : nullptr;
  if (!preview) co_return;
  preview->SetActive(false);
  DestroyCurMap();
  if (DebriManager* dm = DebriManager::instance) dm->ClearAll();
  // A copy is played so that the preview itself survives; as currentMap it is the copy that the
  // next DestroyCurMap removes.
  GameObject* copy = gameObject()->scene()->Instantiate(preview, {0, 0, 3}, preview->transform().rotation());
  copy->SetActive(true);
  SetActive(easterStartBtn, false);
  currentMap = copy;
  // The copy may already carry the component from the preview, so it is added only when absent.
  if (!copy->GetComponent<PackPreview>()) copy->AddComponent<PackPreview>();
  co_await NextFrame();
  if (auto* pp = copy->GetComponent<PackPreview>()) pp->CheckAndSetDestructable(copy->transform());
  UISignals::Send("Map", "Start");
  Log::Info("Analytics: EasterPack, EasterPack_", cpackid);
  // The campaign switches to sandbox mode and starts the level once it exists; the shared part:
  isPlaying = true;
  if (GameStateEvents* e = GameStateEvents::Instance) e->GameplayStartEvent();
  if (gm)
    if (AnimatedContainer* playing = gm->_playingContainer.Get()) playing->Show();
  if (PlayerController* pc = PlayerController::instance) {
    pc->DisableMapPreviewCam();
    pc->LockCursor();
  }
  if (MobileControls* mc = MobileControls::instance) mc->StartPlacementCampaign();
  co_await NextFrame();
  if (gm) gm->MechanicSetTimeFreeze(true);
  // The four-frame wait arms the blocks registered by the played preview.
  if (DebriManager* dm = DebriManager::instance) dm->RequiresDestructableUpdate();
}

// ---- map files ----

GameObject* MapManager::BuildPreview(const MapTemplate& t, const std::string& name) {
  // Without the block definitions nothing can be built, and the bundle is left without a preview.
  if (!content) return nullptr;
  Scene* scene = gameObject()->scene();
  GameObject* root = scene->CreateObject(name);
  root->SetActive(false);  // built hidden: nothing wakes until the bundle is on show
  root->transform().SetPosition({0, 0.25f, 6});
  MapData data;
  std::string error;
  if (!ReadMap(t.data, t.file, *content, data, error)) {
    Log::Error(error);  // the bundle reader has checked it at start; this is not expected
    return root;
  }
  for (const MapData::Block& b : data.blocks) {
    GameObject* block = content->CreateBlock(*scene, b.type, b.material, b.position, QuatFromEuler(b.rotation), root);
    // Positions in the file are relative to the map, but this root is moved away from the origin.
    // Setting the local position keeps the offset: a block at (1, 0, 0) appears at (1, 0.25, 6).
    block->transform().SetLocalPosition(b.position);
    // Preview blocks are marked as such; those built by LoadMap are not.
    if (auto* d = block->GetComponent<Destructable>()) d->SetForPreview();
  }
  return root;
}

bool MapManager::LoadMapFile(const std::string& path, std::string& error) {
  nlohmann::json j;
  if (!LoadJsonFile(path, j, error)) return false;
  // The path doubles as the source name, so it appears in error messages and stands in for a
  // missing map name.
  return LoadMap(j, path, error);
}

// Parses and checks without touching the scene, which lets LoadMap and BuildPreview share it. On
// false, out may be partly filled and must not be used.
bool MapManager::ReadMap(const nlohmann::json& map, const std::string& source, const StructureContent& content,
                         MapData& out, std::string& error) {
  // The reader remembers a fault instead of throwing, so the code tests r.ok() at the points where
  // going on would make no sense, and once more at the end.
  JsonReader r(source);
  if (!r.IsObject(map, "")) {
    error = r.error();
    return false;
  }
  out.name = r.String(map, "name", "", source, Need::Optional, 256);
  const nlohmann::json* blocks = r.Array(map, "blocks", "", kMaxBlocks);
  out.connectionForce = r.Float(map, "connectionForce", "", 2000, Limits::Positive(1e9));
  out.objectHealth = r.Float(map, "objectHealth", "", 1, Limits::Positive(1e6));
  out.blocks.clear();
  if (blocks && r.ok()) {
    out.blocks.reserve(blocks->size());
    for (size_t i = 0; i < blocks->size() && r.ok(); ++i) {
      const nlohmann::json& b = (*blocks)[i];
      const std::string where = JsonReader::Path("blocks", i);
      if (!r.IsObject(b, where)) break;
      r.OnlyKeys(b, where, {"block", "material", "position", "rotation", "disconnected", "forceSetConnection"});
      MapData::Block e{};
      const std::string bt = r.String(b, "block", where, "", Need::Required, 64);
      const std::string mt = r.String(b, "material", where, "", Need::Required, 64);
      // Stops before the lookups, so a missing or malformed name is not looked up as if it were a
      // real one.
      if (!r.ok()) break;
      e.type = content.FindBlock(bt);
      e.material = content.FindMaterial(mt);
      if (!e.type) r.Fail(JsonReader::Path(where, "block"), "unknown block '" + bt + "'");
      if (!e.material) r.Fail(JsonReader::Path(where, "material"), "unknown material '" + mt + "'");
      StructureContent::ReadWorldPosition(r, b, "position", where, e.position, Need::Required);
      // Euler angles in degrees.
      r.Vec(b, "rotation", where, &e.rotation.x, 3, Limits::Between(-3600, 3600), Need::Optional);
      e.disconnected = r.Bool(b, "disconnected", where, false);
      e.forceSetConnection = r.Float(b, "forceSetConnection", where, 0, Limits::NotNegative(1e9));
      // An entry with a fault is still added here, but the loop then ends and the function returns
      // false.
      out.blocks.push_back(e);
    }
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  return true;
}

bool MapManager::LoadMap(const nlohmann::json& map, const std::string& source, std::string& error) {
  // The block definitions must be set before any map is loaded; otherwise the load fails with a
  // message and the scene stays as it is.
  if (!content) {
    error = source + ": no structure content loaded";
    return false;
  }
  // Check every entry before touching the scene, so a bad map leaves the old one in place.
  MapData data;
  if (!ReadMap(map, source, *content, data, error)) return false;
  const float force = data.connectionForce;
  const float health = data.objectHealth;
  const std::string& name = data.name;
  const std::vector<MapData::Block>& entries = data.blocks;

  Scene* scene = gameObject()->scene();
  DestroyCurMap();
  if (DebriManager* dm = DebriManager::instance) {
    dm->ClearAll();
    // Holds for maps loaded straight from a file. For catalogue maps, MapRoutine overwrites it
    // right after this function returns.
    dm->connectionForce = force;
  }
  if (GameManager::Instance) GameManager::Instance->SetObjectHealth(health);
  // The root is left where it is created, so block positions need no correction here, unlike in
  // BuildPreview.
  GameObject* root = scene->CreateObject("Map");
  currentMap = root;
  currentMapName = name;
  for (const MapData::Block& e : entries) {
    GameObject* block =
        content->CreateBlock(*scene, e.type, e.material, e.position, QuatFromEuler(e.rotation), root);
    if (auto* d = block->GetComponent<Destructable>()) {
      // Set straight after creation, ahead of the first frame, when the block registers.
      d->disconnected = e.disconnected;
      d->forceSetConnection = e.forceSetConnection;
    }
  }
  armed_ = false;
  // A wait left from the previous map began counting before these blocks existed and would arm
  // them too early, so it is dropped and the count starts afresh.
  StopRoutine(arming_);
  arming_ = StartRoutine(ArmLater());
  Log::Info("Map '", currentMapName, "': ", entries.size(), " blocks");
  return true;
}

Routine MapManager::ArmLater() {
  // Blocks register on their first frame; arm them once they all have.
  for (int i = 0; i < framesBeforeArming; ++i) co_await NextFrame();
  // armed_ turns true only after this request, so it does not report a map as ready while its
  // blocks are still registering.
  if (DebriManager* dm = DebriManager::instance) dm->RequiresDestructableUpdate();
  armed_ = true;
}

}  // namespace qorm
