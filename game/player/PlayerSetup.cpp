#include "game/player/PlayerSetup.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/player/FireStick.h"
#include "game/player/JoyController.h"
#include "game/player/MapPreviewFlight.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/player/PreviewStarter.h"
#include "game/player/TouchHoldButton.h"
#include "game/player/TouchJoystick.h"
#include "game/player/UIRotator.h"
#include "game/records/UserLogger.h"

namespace qorm {

bool IsTouchPlatform(const std::string& platform) { return platform == "android" || platform == "ios"; }

namespace {

struct CameraLook {
  float fov = 60, nearClip = 0.1f, farClip = 800;
  CameraClear clear = CameraClear::Sky;
  glm::vec4 background{0.45f, 0.62f, 0.85f, 1};
};

GameObject* MakeCamera(Scene& scene, const char* name, GameObject* parent, const CameraLook& look) {
  GameObject* go = scene.CreateObject(name, parent);
  go->tag = "MainCamera";  // only one of the rig's cameras is active at a time
  auto* cam = go->AddComponent<Camera>();
  cam->fieldOfView = look.fov;
  cam->nearClipPlane = look.nearClip;
  cam->farClipPlane = look.farClip;
  cam->clearFlags = look.clear;
  cam->backgroundColor = look.background;
  go->AddComponent<AudioListener>();
  return go;
}

// ---- touch widgets ----

constexpr glm::vec4 kDisc{0.06f, 0.08f, 0.12f, 0.42f};
constexpr glm::vec4 kRing{1, 1, 1, 0.32f};
constexpr glm::vec4 kKnob{0.97f, 0.98f, 1.0f, 0.86f};
constexpr glm::vec4 kFire{0.93f, 0.27f, 0.2f, 0.5f};
constexpr glm::vec4 kFireKnob{1.0f, 0.45f, 0.32f, 0.92f};

Image* Circle(GameObject* parent, const char* name, glm::vec2 anchor, float size, glm::vec2 pos, glm::vec4 color,
              bool catches) {
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, {size, size}, pos);
  auto* img = go->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = size * 0.5f;
  img->raycastTarget = catches;
  return img;
}

Image* Ring(GameObject* parent, const char* name, float size, float width, glm::vec4 color) {
  Image* img = Circle(parent, name, {0.5f, 0.5f}, size, {0, 0}, color, false);
  img->borderWidth = width;
  return img;
}

BasicLabel* Glyph(GameObject* parent, const char* name, const std::string& text, float size, glm::vec2 pos,
                  glm::vec4 color = {1, 1, 1, 0.95f}) {
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {size * 4, size * 1.6f}, pos);
  auto* l = go->AddComponent<BasicLabel>();
  l->SetText(text);
  l->fontSize = size;
  l->alignment = HAlign::Center;
  l->verticalAlignment = VAlign::Middle;
  l->wrap = false;
  l->color = color;
  l->outline.width = 1.5f;
  l->outline.color = {0, 0, 0, 0.5f};
  return l;
}

TouchJoystick* Stick(GameObject* parent, const char* name, glm::vec2 anchor, float size, glm::vec2 pos, glm::vec4 disc,
                     glm::vec4 knob, bool buttons) {
  Image* base = Circle(parent, name, anchor, size, pos, disc, true);
  base->shadow.enabled = true;
  base->shadow.color = {0, 0, 0, 0.25f};
  GameObject* go = base->gameObject();
  auto* stick = go->AddComponent<TouchJoystick>();

  GameObject* group = UI::CreateObject("Stick", go);
  group->GetComponent<RectTransform>()->Stretch();
  Ring(group, "Ring", size - 26, 4, kRing);
  Ring(group, "Inner Ring", size * 0.62f, 2, {1, 1, 1, 0.14f});
  Image* handle = Circle(group, "Handle", {0.5f, 0.5f}, size * 0.42f, {0, 0}, knob, false);
  handle->shadow.enabled = true;
  handle->shadow.color = {0, 0, 0, 0.35f};
  Ring(handle->gameObject(), "Handle Edge", size * 0.42f, 3, {1, 1, 1, 0.55f});
  stick->handle = handle->GetComponent<RectTransform>();
  stick->stickGroup = group;

  if (buttons) {
    GameObject* cluster = UI::CreateObject("Direction Buttons", go);
    cluster->GetComponent<RectTransform>()->Stretch();
    const float b = size * 0.3f, r = size * 0.31f;
    const glm::vec2 at[4] = {{0, r}, {0, -r}, {-r, 0}, {r, 0}};
    const char* glyph[4] = {"\u25B2", "\u25BC", "\u25C0", "\u25B6"};
    const char* names[4] = {"Up", "Down", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
      GameObject* bo = UI::CreateObject(names[i], cluster);
      bo->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {b, b}, at[i]);
      auto* img = bo->AddComponent<Image>();
      img->color = stick->arrowIdle;
      img->cornerRadius = b * 0.28f;
      img->raycastTarget = false;
      Glyph(bo, "Arrow", glyph[i], b * 0.46f, {0, 0}, {0.08f, 0.1f, 0.14f, 0.85f})->outline.width = 0;
      stick->arrows[i] = img;
    }
    stick->buttonsGroup = cluster;
    cluster->SetActive(false);
  }
  return stick;
}

GameObject* BuildTouchControls(Scene& scene, PlayerController* pc, PlayerRig& rig, bool touch) {
  GameObject* root = scene.CreateObject("Touch Controls");
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;
  canvas->sortOrder = 10;  // over the HUD, under the log line and menus

  GameObject* holder = UI::CreateObject("Holder", root);
  holder->GetComponent<RectTransform>()->Stretch();

  // Drag anywhere else to look around.
  GameObject* look = UI::CreateObject("Look Surface", holder);
  look->GetComponent<RectTransform>()->Stretch();
  auto* lookImg = look->AddComponent<Image>();
  lookImg->color = {0, 0, 0, 0};
  look->AddComponent<UIRotator>()->pc = pc;

  // Crosshair.
  GameObject* cross = UI::CreateObject("Crosshair", holder);
  cross->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {56, 56});
  Ring(cross, "Ring", 56, 3, {1, 1, 1, 0.8f});
  Circle(cross, "Dot", {0.5f, 0.5f}, 8, {0, 0}, {1, 1, 1, 0.95f}, false);

  // Movement stick, bottom left.
  TouchJoystick* move = Stick(holder, "Move Stick", {0, 0}, 340, {64, 64}, kDisc, kKnob, true);

  // Fire stick, bottom right: push to aim and fire.
  TouchJoystick* fire = Stick(holder, "Fire Stick", {1, 0}, 270, {-64, 64}, kFire, kFireKnob, false);
  fire->storesSetting = false;
  GameObject* fireObj = fire->gameObject();
  fireObj->AddComponent<FireStick>()->stick = fire;
  {
    GameObject* h = fire->handle->gameObject();
    Ring(h, "Sight", 62, 3, {0.35f, 0.06f, 0.04f, 0.85f});
    Circle(h, "Sight Dot", {0.5f, 0.5f}, 10, {0, 0}, {0.35f, 0.06f, 0.04f, 0.9f}, false);
  }
  Glyph(fireObj, "Caption", "FIRE", 26, {0, -156}, {1, 1, 1, 0.85f});

  // Up / jump, left of the fire stick.
  Image* jump = Circle(holder, "Jump Button", {1, 0}, 150, {-378, 84}, kDisc, true);
  jump->shadow.enabled = true;
  jump->shadow.color = {0, 0, 0, 0.25f};
  Ring(jump->gameObject(), "Ring", 150, 4, kRing);
  Glyph(jump->gameObject(), "Icon", "\u25B2", 52, {0, 10});
  Glyph(jump->gameObject(), "Caption", "UP", 22, {0, -38}, {1, 1, 1, 0.8f});
  auto* jumpBtn = jump->gameObject()->AddComponent<TouchHoldButton>();
  jumpBtn->onPress.AddListener([] {
    if (PlayerController* p = PlayerController::instance) p->StartJump();
  });
  jumpBtn->onRelease.AddListener([] {
    if (PlayerController* p = PlayerController::instance) p->StopJump();
  });

  // Pause, under the time panel at the top right.
  Image* pause = Circle(holder, "PauseMenu()", {1, 1}, 100, {-34, -150}, kDisc, true);
  Ring(pause->gameObject(), "Ring", 100, 3, kRing);
  for (int i = 0; i < 2; ++i) {
    GameObject* bar = UI::CreateObject("Bar", pause->gameObject());
    bar->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {12, 38}, {i == 0 ? -10.0f : 10.0f, 0});
    auto* bi = bar->AddComponent<Image>();
    bi->color = {1, 1, 1, 0.92f};
    bi->cornerRadius = 4;
    bi->raycastTarget = false;
  }
  auto* pauseBtn = pause->gameObject()->AddComponent<Button>();
  pauseBtn->onClick.AddListener([] {
    if (PlayerKeyBindings::back) return PlayerKeyBindings::back();
    if (GameManager* gm = GameManager::Instance) gm->SwitchFreezeTime();  // until the pause menu exists
    if (UserLogger* log = UserLogger::Instance)
      log->LogMessageWhite(GameManager::Instance && GameManager::Instance->timeFreeze ? "Paused" : "Resumed", 1.5f);
  });

  auto* mc = root->AddComponent<MobileControls>();
  mc->crosshair = cross;
  mc->fireBtn = fireObj;
  mc->pauseBtn = pause->gameObject();

  rig.touchCanvas = root;
  rig.touchHolder = holder;
  rig.mobileControls = mc;
  rig.moveStick = move;
  rig.fireStick = fire;
  rig.jumpButton = jump->gameObject();
  rig.lookSurface = look;
  (void)touch;
  return root;
}

GameObject* BuildPlayPrompt(GameObject* canvasRoot, bool touch) {
  GameObject* prompt = UI::CreateObject("Play Prompt", canvasRoot);
  prompt->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {touch ? 520.0f : 640.0f, 104}, {0, -250});
  auto* bg = prompt->AddComponent<Image>();
  bg->color = touch ? glm::vec4(0.98f, 0.62f, 0.16f, 0.92f) : glm::vec4(0.05f, 0.07f, 0.11f, 0.72f);
  bg->cornerRadius = 52;
  bg->shadow.enabled = true;
  bg->raycastTarget = touch;
  BasicLabel* l = Glyph(prompt, "Text", touch ? "TAP TO PLAY" : "Press SPACE to play", 40, {0, 0});
  l->GetComponent<RectTransform>()->Stretch(8);
  if (touch) {
    auto* b = prompt->AddComponent<Button>();
    b->onClick.AddListener([] {
      if (PlayerController* pc = PlayerController::instance)
        if (auto* s = pc->GetComponent<PreviewStarter>()) s->RequestPlay();
    });
  }
  return prompt;
}

}  // namespace

PlayerRig SetUpPlayer(Scene& scene, GameWorld& world, const PlayerSetupOptions& options) {
  PlayerRig rig;
  const bool touch = IsTouchPlatform(options.platform);
  PlayerController::isTouchDevice = [touch] { return touch; };
#ifndef __ANDROID__
  if (touch) Input::SetSimulateTouchWithMouse(true);  // the mouse stands in for a finger on desktop
#endif

  GameObject* root = world.camera ? world.camera : scene.CreateObject("Main Camera");
  world.camera = root;
  root->tag = "MainCamera";
  const glm::vec3 startPos = root->transform().position();
  const glm::quat startRot = root->transform().rotation();
  CameraLook look;
  if (Camera* c = root->GetComponent<Camera>()) {
    look = {c->fieldOfView, c->nearClipPlane, c->farClipPlane, c->clearFlags, c->backgroundColor};
    scene.DestroyImmediate(c);
  }
  root->SetActive(false);  // fill in the rig before the controller wakes up
  root->transform().SetPositionAndRotation(glm::vec3(0), glm::quat(1, 0, 0, 0));

  rig.freeCam = MakeCamera(scene, "Free Camera", root, look);
  rig.freeCam->transform().SetPositionAndRotation(startPos, startRot);
  rig.previewCam = MakeCamera(scene, "Map Preview Camera", root, look);
  rig.previewCam->AddComponent<MapPreviewFlight>();
  rig.previewCam->transform().SetPositionAndRotation(startPos, startRot);

  rig.body = scene.CreateObject("Player Body");
  rig.body->SetActive(false);
  rig.body->layer = PlayerController::kBodyLayer;
  rig.body->transform().SetPosition({startPos.x, 1, startPos.z});
  rig.bodyRigidbody = rig.body->AddComponent<Rigidbody>();
  rig.bodyRigidbody->SetMass(1.5f);
  rig.bodyRigidbody->SetDrag(0.6f);
  rig.bodyRigidbody->SetAngularDrag(5);
  auto* capsule = rig.body->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.4f);
  capsule->SetHeight(1.6f);
  capsule->SetFriction(0.15f);
  rig.body->AddComponent<PhysicsPlayerController>();
  rig.bodyCam = MakeCamera(scene, "Body Camera", rig.body, look);
  rig.bodyCam->transform().SetLocalPosition({0, 0.6f, 0});

  auto* pc = root->AddComponent<PlayerController>();
  pc->physBody = rig.body;
  pc->physCam = rig.bodyCam;
  pc->freeCam = rig.freeCam;
  pc->mapPreviewCam = rig.previewCam;
  pc->physRB = rig.bodyRigidbody;
  rig.controller = pc;

  GameObject* touchRoot = BuildTouchControls(scene, pc, rig, touch);
  pc->_MobileControlsHolder = rig.touchHolder;
  auto* joy = root->AddComponent<JoyController>();
  joy->jostick = rig.moveStick;
  joy->pc = pc;

  PreviewStarter* starter = nullptr;
  if (options.playPrompt) {
    starter = root->AddComponent<PreviewStarter>();
    starter->prompt = BuildPlayPrompt(touchRoot, touch);
  }
  root->AddComponent<PlayerKeyBindings>();

  rig.logger = UserLogger::Build(scene);

  root->SetActive(true);
  if (!options.startInPreview && starter) starter->RequestPlay();
  return rig;
}

}  // namespace qorm
