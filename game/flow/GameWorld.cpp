/*
 * Assembles the playable scene in one pass: physics rules, texts and content, the managers object,
 * ground and camera, terrains, HUD, then the optional map, player, weapons and menus. Content
 * comes first because the managers are filled from it, and the managers come before the HUD,
 * terrains and player, which are handed them or the world that holds them. A step that can fail
 * fills the error string and ends the build at once with false. The world keeps ownership of the
 * loaded content, while managers and scene objects are held as plain pointers.
 */
#include "game/flow/GameWorld.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Render.h"

#include "engine/audio/Audio.h"
#include "game/flow/ProceduralSounds.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateEvents.h"
#include "game/flow/Hud.h"
#include "game/flow/Menus.h"
#include "game/flow/Terrains.h"
#include "game/localisation/LanguageManager.h"
#include "game/store/ChineseStoreIntegration.h"
#include "game/localisation/LocalisedTexts.h"
#include "game/maps/BundleContent.h"
#include "game/maps/MapManager.h"
#include "game/maps/CampaignManager.h"
#include "game/economy/MoneyManager.h"
#include "game/flow/GameWiring.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerSetup.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/WeaponsSetup.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Layers.h"
#include "game/structure/StructureContent.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/VFXManager.h"

namespace qorm {

// Defined here rather than in the header because the unique_ptr members point to types that are
// only forward declared there; destroying them needs the full types included above.
GameWorld::GameWorld() = default;
GameWorld::~GameWorld() = default;

namespace {
// Builds one of two inactive particle templates. The debris kind plays on waking and releases a
// single burst of 14 particles at time 0. The dust kind has a zero rate, no burst and no play on
// awake, so nothing set here makes it emit by itself.
GameObject* MakeParticlePrefab(Scene& s, GameObject* parent, const char* name, bool dust) {
  GameObject* go = s.CreateObject(name, parent);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->looping = false;
  ps->playOnAwake = !dust;
  ps->blend = BlendMode::Transparent;
  if (dust) {
    ps->duration = 2.5f;
    ps->rateOverTime = 0;
    ps->startLifetime = MinMax(1.8f, 2.6f);
    ps->startSpeed = MinMax(0.3f, 0.8f);
    ps->startSize = MinMax(1.4f, 2.2f);
    ps->startColor = {0.78f, 0.74f, 0.68f, 0.45f};
    ps->drag = 1.5f;
    ps->softness = 1.0f;
    ps->sizeOverLifetimeEnabled = true;
    ps->sizeOverLifetime = Curve::Linear(0.6f, 1.6f);
    ps->colorOverLifetimeEnabled = true;
    // The fade reaches alpha 0 at the end of life, so a puff thins out while it grows from 0.6 to
    // 1.6 instead of vanishing at full strength.
    ps->colorOverLifetime.keys = {{0.0f, {1, 1, 1, 0.9f}}, {1.0f, {1, 1, 1, 0}}};
  } else {
    ps->duration = 0.2f;
    ps->rateOverTime = 0;
    ps->bursts = {{0.0f, 14}};
    ps->shape = ParticleShape::Sphere;
    ps->radius = 0.4f;
    ps->startLifetime = MinMax(0.8f, 1.6f);
    ps->startSpeed = MinMax(1.5f, 4.0f);
    ps->startSize = MinMax(0.06f, 0.16f);
    ps->gravityModifier = 1.0f;
    ps->softness = 0.1f;
    ps->startColor = {0.8f, 0.78f, 0.74f, 1};
  }
  go->SetActive(false);  // the prepared copies stay hidden until used
  return go;
}
}  // namespace

bool GameWorld::Build(Scene& scene, const GameWorldOptions& o, std::string& error) {
  WireGame(o);
  // Layer 2 touches only the ground; blocks and pieces live on layer 0.
  for (int l = 0; l < 32; ++l) Physics::SetLayerCollision(Layers::kIgnore, l, l == Layers::kGround);
  // Debris heaps fall asleep soon after they stop visibly moving (see docs/performance-physics.md).
  if (PhysicsWorld* pw = PhysicsWorld::Of(&scene)) {
    pw->SetSleepThresholds(1.2f, 1.5f);
    pw->SetSleepTime(0.8f);
  }

  // The texts are held statically, not by this world, so an earlier set is dropped before loading.
  LocalisedTexts::Clear();
  if (!LocalisedTexts::Load(o.contentDir + "/texts", error)) return false;
  // Structure content must be loaded before the bundles, since the bundle loader takes it as an
  // argument.
  content = std::make_unique<StructureContent>();
  if (!content->Load(scene, o.contentDir + "/structure", error)) return false;
  bundles = std::make_unique<BundleContent>();
  if (!bundles->Load(o.contentDir, *content, error)) return false;
  const bool catalogue = o.menus;

  // Templates kept out of play.
  GameObject* templates = scene.CreateObject("Effect templates");
  templates->MarkAsPrefab();

  managers = scene.CreateObject("Game");
  managers->SetActive(false);  // fill in the scene data before the managers wake up
  // First, so the language is set before any label asks for it.
  languageManager = managers->AddComponent<LanguageManager>();
  managers->AddComponent<ChineseStoreIntegration>();
  gameManager = managers->AddComponent<GameManager>();
  debriManager = managers->AddComponent<DebriManager>();
  debriManager->demolishedPrefabsList = content->twoMaterialTemplates;
  debriManager->demolishedSingleMatPrefabsList = content->singleMaterialTemplates;
  vfx = managers->AddComponent<VFXManager>();
  sound = managers->AddComponent<SoundManager>();
  mapManager = managers->AddComponent<MapManager>();
  // A borrowed pointer, as are the packs and bundles below: this world owns them, so it must stay
  // alive as long as the map manager uses them.
  mapManager->content = content.get();
  mapManager->armAtCreation = catalogue;
  managers->AddComponent<GameStateEvents>();
  campaignManager = managers->AddComponent<CampaignManager>();
  moneyManager = managers->AddComponent<MoneyManager>();
  for (auto& pack : bundles->packs) mapManager->mappacks.push_back(pack.get());
  mapManager->bundles = bundles.get();
  if (o.effects) {
    vfx->DustPrefab = MakeParticlePrefab(scene, templates, "Dust", true);
    vfx->AdditionalDebrisPrefab = MakeParticlePrefab(scene, templates, "Additional debris", false);
    // The two arrays run in step: entry i names both the template object and the procedural clip,
    // and slot i receives the result. Keep their order the same when adding a kind.
    const char* kinds[4] = {"glass_break", "stone_break", "metal_break", "wood_break"};
    Ref<GameObject>* slots[4] = {&sound->glassBreakPrefab, &sound->stoneBreakPrefab, &sound->metalBreakPrefab,
                                 &sound->woodBreakPrefab};
    for (int i = 0; i < 4; ++i) {
      GameObject* so = scene.CreateObject(kinds[i], templates);
      auto* src = so->AddComponent<AudioSource>();
      src->clip = ProceduralSounds::Get(kinds[i]);
      src->spatialBlend = 1;
      src->minDistance = 4;
      src->maxDistance = 120;
      *slots[i] = so;
    }
  }
  managers->SetActive(true);

  // Ground: a wide static slab on the ground layer, its top at y = 0.
  ground = CreateGround(scene, 600.0f);
  ground->layer = Layers::kGround;
  GameObject* groundBody = scene.CreateObject("Ground collider", ground);
  groundBody->layer = Layers::kGround;
  // The box is 2 high and centred at y = -1, so it spans -2 to 0 and its top lies level with the
  // ground plane.
  groundBody->transform().SetLocalPosition({0, -1, 0});
  groundBody->AddComponent<BoxCollider>()->SetSize(glm::vec3(600, 2, 600));

  camera = scene.CreateObject("Main Camera");
  camera->tag = "MainCamera";
  camera->AddComponent<Camera>()->farClipPlane = 800;
  camera->transform().SetPosition({-3, 10, -22});
  camera->transform().LookAt({1.5f, 2.5f, 4});

  GameObject* terrainTemplates = scene.CreateObject("Terrain templates");
  terrainTemplates->MarkAsPrefab();
  SetUpTerrains(scene, *gameManager, bundles->terrains, terrainTemplates, ground);

  // Every platform string other than "desktop" counts as touch, here and for the menus below.
  if (o.hud) hud = BuildHud(scene, debriManager, gameManager, o.platform != "desktop");

  // The tests run left to right: with menus on, or with an empty start map, nothing is loaded and
  // the build carries on. Only a failed load ends it.
  if (!catalogue && !o.startMap.empty() && !mapManager->LoadMapFile(o.contentDir + "/" + o.startMap, error)) return false;
  PlayerRig rig;
  WeaponsWorld ww;
  if (o.player) {
    PlayerSetupOptions po;
    po.platform = o.platform;
    po.startInPreview = o.startInPreview;
    po.playPrompt = !catalogue;  // the catalogue's menus start play
    rig = SetUpPlayer(scene, *this, po);
  }
  if (o.weapons) {
    // Runs after the player setup because ConnectWeapons looks the player controller up through
    // its static instance.
    if (!SetUpWeapons(scene, *this, o, error, &ww)) return false;
    ConnectWeapons(ww);
  }
  if (catalogue) {
    // Built last, when the managers, the player and the weapons it may refer to are already in
    // place. The weapon panel and touch canvas are then tied to play, so they do not cover the
    // menus.
    menus = std::make_unique<MenuScreens>(BuildMenus(scene, *this, o.platform != "desktop"));
    ShowOnlyInPlay(ww.panel);
    ShowOnlyInPlay(rig.touchCanvas);
    mapManager->RecreateMapBundle();  // the current bundle's preview behind the main menu
  }
  return true;
}

// Joins the weapons to the player once both exist. Without a player controller it changes nothing,
// so the explosions keep their own shake setting and shooting keeps its enabled state.
void GameWorld::ConnectWeapons(WeaponsWorld& ww) {
  PlayerController* pc = PlayerController::instance;
  if (!pc) return;
  // The player's rig adds the shake to its own pose.
  if (ww.explosions) ww.explosions->applyShakeToMainCamera = false;
  if (PlayerShooting* s = ww.shooting) {
    // A shot from inside the walking body must not hit the body.
    if (GameObject* body = pc->physBody.Get()) s->physPlayerCollider = body->GetComponent<Collider>();
    s->SetEnabled(pc->enableControls);  // the controller turns shooting on with the controls
  }
}

}  // namespace qorm
