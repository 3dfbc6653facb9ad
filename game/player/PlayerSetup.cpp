/*
 * Assembles the player's objects in code and returns pointers to them in a PlayerRig. SetUpPlayer
 * turns the world's camera object into an inactive root, hangs the free and preview cameras under
 * it, and creates a separate physics body with a third camera. It then adds the controller, builds
 * the touch canvas around it and connects the sticks. Only when the references are in place is the
 * root activated. The helpers above it draw the widgets from plain discs, rings and labels; button
 * callbacks look up the current controller, game manager or MobileControls when pressed, and do
 * nothing if there is none.
 */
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
#include "game/flow/Hud.h"
#include "game/flow/HudPlacement.h"
#include "game/flow/HudTexts.h"
#include "engine/prefs/Prefs.h"
#include "game/localisation/LocalisedTexts.h"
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

// The match is exact and in lower case: "Android" or an empty string counts as desktop.
bool IsTouchPlatform(const std::string& platform) { return platform == "android" || platform == "ios"; }

namespace {

// Camera settings handed to all three rig cameras, so that switching between them does not change
// the picture's lens or background. The defaults apply when the world's object carries no Camera
// to copy from.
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
  // Each camera brings its own listener, so hearing moves together with the view when the cameras
  // take turns.
  go->AddComponent<AudioListener>();
  return go;
}

// ---- touch widgets ----

constexpr glm::vec4 kDisc{0.06f, 0.08f, 0.12f, 0.55f};
constexpr glm::vec4 kRing{1, 1, 1, 0.32f};
constexpr glm::vec4 kKnob{0.97f, 0.98f, 1.0f, 0.86f};
constexpr glm::vec4 kFire{0.93f, 0.27f, 0.2f, 0.5f};
constexpr glm::vec4 kFireKnob{1.0f, 0.45f, 0.32f, 0.92f};

// Draws a disc as a square image whose corner radius is half its side: a size of 140 gets a radius
// of 70. `catches` decides whether the disc takes touches; decoration passes false so that it does
// not block the control beneath it.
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

// A ring is a centred Circle with a border width. It never catches touches, so it can lie over a
// button or stick freely.
Image* Ring(GameObject* parent, const char* name, float size, float width, glm::vec4 color) {
  Image* img = Circle(parent, name, {0.5f, 0.5f}, size, {0, 0}, color, false);
  img->borderWidth = width;
  return img;
}

BasicLabel* Glyph(GameObject* parent, const char* name, const std::string& text, float size, glm::vec2 pos,
                  glm::vec4 color = {1, 1, 1, 0.95f}) {
  GameObject* go = UI::CreateObject(name, parent);
  // The text box grows with the font: size 48 gives a box of 192 by 76.8. Wrapping is off below,
  // so longer texts need their own layout, as the play prompt does.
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

// Builds a joystick whose base disc is the one part that takes touches; the rings, the handle and
// the arrows are all drawn with raycasts off. A size of 300 gives an outer ring of 274, an inner
// ring of 186 and a handle of 126. With `buttons` set it also gets a second look made of four
// arrows.
TouchJoystick* Stick(GameObject* parent, const char* name, glm::vec2 anchor, float size, glm::vec2 pos, glm::vec4 disc,
                     glm::vec4 knob, bool buttons) {
  Image* base = Circle(parent, name, anchor, size, pos, disc, true);
  base->shadow.enabled = true;
  base->shadow.color = {0, 0, 0, 0.25f};
  GameObject* go = base->gameObject();
  auto* stick = go->AddComponent<TouchJoystick>();

  // Everything that belongs to the stick look sits under one group, so it can be hidden as a whole
  // in favour of the arrows.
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
    // For a size of 300 the buttons are 90 wide and their centres lie 93 from the middle. Each
    // then spans 48 to 138 along its axis and 45 to either side, which leaves a gap of 3 between
    // neighbours and keeps the buttons' outer edges within the radius of 150.
    const float b = size * 0.3f, r = size * 0.31f;
    // The positions, glyphs, names and stick->arrows share one index: up, down, left, right.
    // Reorder them together or an arrow will stand for the wrong direction.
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
    // The arrows start hidden, because the stick look starts visible and both fill the same area.
    cluster->SetActive(false);
  }
  return stick;
}

// A round touch button: a disc with a ring, an icon drawn from shapes and a short caption.
Button* RoundButton(GameObject* parent, const char* name, const std::string& icon, const std::string& caption, float size) {
  GameObject* go = UI::CreateObject(name, parent);
  // Only the size is set here. The caller gives the position, either with PlaceHud or by
  // stretching the button over a holder.
  go->GetComponent<RectTransform>()->sizeDelta = {size, size};
  auto* disc = go->AddComponent<Image>();
  disc->color = kDisc;
  disc->cornerRadius = size * 0.5f;
  disc->shadow.enabled = true;
  disc->shadow.color = {0, 0, 0, 0.25f};
  Ring(go, "Ring", size, 3, kRing);
  const bool captioned = !caption.empty();
  // A caption pushes the icon up and shrinks it. At size 112 the icon is about 40 wide and sits 11
  // above the centre, with the caption 30 below it; without a caption the icon stays in the middle
  // at 0.42 of the size.
  HudStyle::Icon(go, icon, {0, captioned ? size * 0.1f : 0}, size * (captioned ? 0.36f : 0.42f), {1, 1, 1, 0.95f});
  if (captioned) {
    HudStyle::Label(go, "Caption", {0.5f, 0.5f}, {size * 0.86f, size * 0.24f}, {0, -size * 0.27f}, size * 0.15f,
                    HAlign::Center, {1, 1, 1, 0.85f}, caption);
  }
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = disc;
  return b;
}

// An animated holder for a button (the panel manager shows and hides these).
AnimatedContainer* Holder(GameObject* parent, const char* name) {
  // The holder gets no size here: callers place it with PlaceHud and stretch the button over it,
  // so the button follows the holder in both orientations.
  GameObject* go = UI::CreateObject(name, parent);
  return go->AddComponent<AnimatedContainer>();
}

// A pop-up panel with a title and a close button; returns the container, `body` gets the panel.
AnimatedContainer* PopUp(GameObject* parent, const char* name, const std::string& title, glm::vec2 size,
                         HudPlacement::Spot landscape, HudPlacement::Spot portrait, GameObject** body) {
  GameObject* go = UI::CreateObject(name, parent);
  // Overwrites the size in both spots, so callers may leave it empty and one size serves landscape
  // and portrait.
  landscape.size = portrait.size = size;
  PlaceHud(go, landscape, portrait);
  auto* c = go->AddComponent<AnimatedContainer>();
  Image* panel = HudStyle::Panel(go, "Panel", {0.5f, 0.5f}, size, {0, 0});
  // Replaces the fixed placement given just above, so the panel follows its container.
  panel->GetComponent<RectTransform>()->Stretch();
  panel->raycastTarget = true;  // a touch on the panel does not turn the camera
  HudStyle::Label(panel->gameObject(), "Title", {0, 1}, {size.x - 130, 48}, {24, -14}, 28, HAlign::Left, HudStyle::kGold,
                  title);
  Button* close = HudStyle::TextButton(panel->gameObject(), "Hide()", "\u00D7", {1, 1}, {76, 60}, {-12, -12},
                                       HudStyle::kButton, 40);
  // The callback keeps a Ref and tests it on each click, instead of holding a bare pointer to the
  // container.
  Ref<AnimatedContainer> self(c);
  close->onClick.AddListener([self] {
    if (AnimatedContainer* a = self.Get()) a->Hide();
  });
  // The time and timer buttons come back once the last panel has closed.
  c->onHidden.AddListener([] {
    if (MobileControls* mc = MobileControls::instance) mc->UpdateTimeSpeedBtn();
  });
  *body = panel->gameObject();
  return c;
}

// Opens a pop-up from its button: the buttons step aside while a panel is open.
void OpensPopUp(Button* b, AnimatedContainer* popUp) {
  Ref<AnimatedContainer> p(popUp);
  b->onClick.AddListener([p] {
    AnimatedContainer* a = p.Get();
    if (!a) return;
    // A panel that is still closing counts as closed, so a tap during the closing animation opens
    // it again instead of being lost.
    if (a->isHidden() || a->isHiding())
      a->Show();
    else
      a->Hide();
    // Runs after Show or Hide, so the buttons are updated from the panel's new state. When a panel
    // closes, its onHidden listener updates them once more at the end.
    if (MobileControls* mc = MobileControls::instance) mc->UpdateTimeSpeedBtn();
  });
}

// Builds the touch interface and fills in the touch fields of `rig`. It runs on desktop too; there
// `touch` is false, which switches off the look canvas and leaves out the time sliders. The caller
// reads rig.touchHolder and rig.moveStick afterwards, so they must be set before returning.
GameObject* BuildTouchControls(Scene& scene, PlayerController* pc, PlayerRig& rig, bool touch) {
  using Spot = HudPlacement::Spot;
  GameObject* root = scene.CreateObject("Touch Controls");
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;
  canvas->sortOrder = 10;  // over the HUD, under the log line and menus

  GameObject* holder = UI::CreateObject("Holder", root);
  holder->GetComponent<RectTransform>()->Stretch();

  // Drag anywhere else to look around: on a canvas under the HUD and the weapons panel, so their
  // buttons stay reachable by touch.
  GameObject* lookRoot = scene.CreateObject("Touch Look");
  lookRoot->AddComponent<RectTransform>();
  auto* lookCanvas = lookRoot->AddComponent<Canvas>();
  lookCanvas->referenceResolution = {1920, 1080};
  lookCanvas->sortOrder = -10;
  // The look canvas is an object of its own outside `root`, so hiding the touch controls does not
  // hide it; it needs this separate switch.
  lookRoot->SetActive(touch);
  GameObject* look = UI::CreateObject("Look Surface", lookRoot);
  look->GetComponent<RectTransform>()->Stretch();
  auto* lookImg = look->AddComponent<Image>();
  lookImg->color = {0, 0, 0, 0};
  look->AddComponent<UIRotator>()->pc = pc;

  // Crosshair: a ring with a dark edge so it reads on a pale sky.
  GameObject* cross = UI::CreateObject("Crosshair", holder);
  cross->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {56, 56});
  // Drawn first and wider than the white ring, so that a dark rim shows on both sides of it.
  Ring(cross, "Shade", 58, 7, {0, 0, 0, 0.3f});
  Ring(cross, "Ring", 54, 3, {1, 1, 1, 0.9f});
  Circle(cross, "Dot", {0.5f, 0.5f}, 8, {0, 0}, {1, 1, 1, 0.95f}, false);

  // Moving: the stick bottom left, the up button and the stick/buttons switch; hidden over the
  // preview.
  GameObject* moveGroup = UI::CreateObject("Move Controls", holder);
  moveGroup->GetComponent<RectTransform>()->Stretch();
  TouchJoystick* move = Stick(moveGroup, "Move Stick", {0, 0}, 300, {64, 40}, kDisc, kKnob, true);
  PlaceHud(move->gameObject(), Spot{{0, 0}, {300, 300}, {64, 40}}, Spot{{0, 0}, {300, 300}, {36, 110}});

  Button* butsBtn = HudStyle::TextButton(moveGroup, "SetButsControl()", "", {0, 0}, {170, 64}, {64, 364}, kDisc, 22);
  // Centres the switch over the stick with a gap of 24. In landscape the stick's middle is at 64 +
  // 150 = 214 and the button's at 129 + 85 = 214; in portrait both are at 186. Move the two
  // together.
  PlaceHud(butsBtn->gameObject(), Spot{{0, 0}, {170, 64}, {129, 364}}, Spot{{0, 0}, {170, 64}, {101, 434}});
  BasicLabel* butsText = HudStyle::Label(butsBtn->gameObject(), "Text", {0.5f, 0.5f}, {160, 56}, {0, 0}, 22, HAlign::Center,
                                         HudStyle::kText);
  {
    Ref<TouchJoystick> stick(move);
    Ref<BasicLabel> text(butsText);
    // The label names the mode a tap would switch to, not the current one: while the buttons are
    // in use it reads "stick".
    auto refresh = [stick, text] {
      if (BasicLabel* t = text.Get())
        if (TouchJoystick* j = stick.Get()) t->SetText(HudText(j->butsControl() ? "stick" : "buttons"));
    };
    butsBtn->onClick.AddListener([stick, refresh] {
      // The mode has to change before refresh reads it, otherwise the label would lag one tap
      // behind.
      if (TouchJoystick* j = stick.Get()) j->SetButsControl(!j->butsControl());
      refresh();
    });
    // The first label comes from the stored setting, not from the stick. Only the presence of the
    // key counts, its value is not read, and without current Prefs the label falls back to
    // "buttons".
    butsText->SetText(HudText(Prefs::Current() && Prefs::HasKey("ButsControl") ? "stick" : "buttons"));
  }

  Image* jump = Circle(moveGroup, "Jump Button", {1, 0}, 140, {-390, 60}, kDisc, true);
  // In landscape the button stands to the left of the fire stick, with 56 between them. In
  // portrait it moves above it, and both are centred 171 from the right edge.
  PlaceHud(jump->gameObject(), Spot{{1, 0}, {140, 140}, {-390, 60}}, Spot{{1, 0}, {140, 140}, {-101, 446}});
  jump->shadow.enabled = true;
  jump->shadow.color = {0, 0, 0, 0.25f};
  Ring(jump->gameObject(), "Ring", 140, 4, kRing);
  Glyph(jump->gameObject(), "Icon", "\u25B2", 48, {0, 12});
  HudStyle::Label(jump->gameObject(), "Caption", {0.5f, 0.5f}, {120, 30}, {0, -36}, 22, HAlign::Center, {1, 1, 1, 0.85f},
                  HudKey("up"));
  // Press and release are separate events, so the controller learns how long the button is held; a
  // plain Button reports just the click.
  auto* jumpBtn = jump->gameObject()->AddComponent<TouchHoldButton>();
  jumpBtn->onPress.AddListener([] {
    if (PlayerController* p = PlayerController::instance) p->StartJump();
  });
  jumpBtn->onRelease.AddListener([] {
    if (PlayerController* p = PlayerController::instance) p->StopJump();
  });

  // Fire stick, bottom right: push to aim and fire.
  TouchJoystick* fire = Stick(holder, "Fire Stick", {1, 0}, 270, {-64, 40}, kFire, kFireKnob, false);
  PlaceHud(fire->gameObject(), Spot{{1, 0}, {270, 270}, {-64, 40}}, Spot{{1, 0}, {270, 270}, {-36, 110}});
  fire->storesSetting = false;
  GameObject* fireObj = fire->gameObject();
  // The aiming component sits on the stick's own object and reads the stick through this pointer.
  fireObj->AddComponent<FireStick>()->stick = fire;
  {
    // The sight is a child of the handle, so it travels with the thumb. Its 62 wide ring fits
    // inside the handle, which is about 113 wide.
    GameObject* h = fire->handle->gameObject();
    Ring(h, "Sight", 62, 3, {0.35f, 0.06f, 0.04f, 0.85f});
    Circle(h, "Sight Dot", {0.5f, 0.5f}, 10, {0, 0}, {0.35f, 0.06f, 0.04f, 0.9f}, false);
  }
  HudStyle::Label(fireObj, "Caption", {0.5f, 1}, {200, 30}, {0, 30}, 24, HAlign::Center, {1, 1, 1, 0.85f},
                  HudKey("fireStick"));

  // Pause, and the column of time, timer and restart buttons under the time panel.
  constexpr float kB = 112;  // thumb-sized
  Button* pauseBtn = RoundButton(holder, "PauseMenu()", "pause", "", 104);
  PlaceHud(pauseBtn->gameObject(), Spot{{1, 1}, {104, 104}, {-404, -28}}, Spot{{1, 1}, {104, 104}, {-24, -372}});
  pauseBtn->onClick.AddListener([] {
    // A registered back handler takes over completely: the return skips both the freeze and the
    // log line.
    if (PlayerKeyBindings::back) return PlayerKeyBindings::back();
    if (GameManager* gm = GameManager::Instance) gm->SwitchFreezeTime();  // until the pause menu exists
    // Must come after SwitchFreezeTime, because the message is chosen from the new state of
    // timeFreeze.
    if (UserLogger* log = UserLogger::Instance)
      log->LogMessageWhite(Tr(GameManager::Instance && GameManager::Instance->timeFreeze ? "player.paused" : "player.resumed"),
                           1.5f);
  });

  // Gives slot i of the column at the right edge. Slots are 128 apart and buttons 112 high, which
  // leaves gaps of 16; in landscape slots 0 to 3 start at -182, -310, -438 and -566. Speed takes
  // slot 0, the timer 1, restart 2 and the recorder 3.
  auto column = [](int i, bool portrait) {
    return portrait ? Spot{{1, 1}, {kB, kB}, {-20, -496 - 128.0f * static_cast<float>(i)}}
                    : Spot{{1, 1}, {kB, kB}, {-64, -182 - 128.0f * static_cast<float>(i)}};
  };
  // In landscape the panels open 24 to the left of the column, level with its first button: 64 +
  // 112 + 24 = 200 from the right edge. The sizes stay empty because PopUp fills them in. All
  // three panels share these spots.
  Spot popL{{1, 1}, {}, {-64 - kB - 24, -182}}, popP{{0.5f, 1}, {}, {-40, -496}};

  // Time speed: the pop-up with the speed slider, its steps, freeze and gravity.
  GameObject* body = nullptr;
  // `body` is reused by each PopUp call below, so a panel's content has to be added before the
  // next panel is made.
  AnimatedContainer* speedPanel = PopUp(holder, "Time Speed Panel", HudKey("timeAndGravity"), {420, 390}, popL, popP, &body);
  // Desktop keeps its own sliders on the HUD (the touch canvas there is never shown).
  if (touch) BuildTimeControls(body, GameManager::Instance, 372, -78);
  AnimatedContainer* speedHolder = Holder(holder, "Time Speed Button");
  PlaceHud(speedHolder->gameObject(), column(0, false), column(0, true));
  Button* speedBtn = RoundButton(speedHolder->gameObject(), "ShowTimeSpeed()", "clock", HudKey("speed"), kB);
  speedBtn->GetComponent<RectTransform>()->Stretch();
  OpensPopUp(speedBtn, speedPanel);

  // Timer: the stopwatch and the detonation delay (the weapons put their delay panel in "Delay").
  AnimatedContainer* timerPanel = PopUp(holder, "Timer Panel", HudKey("timerPanel"), {420, 390}, popL, popP, &body);
  // An empty area that is handed to MobileControls as timerSlot further down.
  GameObject* delaySlot = UI::CreateObject("Delay", body);
  delaySlot->GetComponent<RectTransform>()->Place({0.5f, 1}, {380, 290}, {0, -76});
  Button* watch = HudStyle::TextButton(body, "SwitchTimer()", "", {0.5f, 1}, {372, 76}, {0, -186}, HudStyle::kButton);
  HudStyle::Icon(watch->gameObject(), "stopwatch", {-150, 0}, 40, HudStyle::kGold);
  HudStyle::Label(watch->gameObject(), "Text", {0.5f, 0.5f}, {280, 60}, {30, 0}, 28, HAlign::Left, HudStyle::kText,
                  HudKey("stopwatch"));
  watch->onClick.AddListener([] {
    if (GameManager* gm = GameManager::Instance) gm->SwitchTimer();
  });
  AnimatedContainer* timerHolder = Holder(holder, "Timer Button");
  PlaceHud(timerHolder->gameObject(), column(1, false), column(1, true));
  Button* timerBtn = RoundButton(timerHolder->gameObject(), "ShowTimer()", "stopwatch", HudKey("timerPanel"), kB);
  timerBtn->GetComponent<RectTransform>()->Stretch();
  OpensPopUp(timerBtn, timerPanel);

  // Recorder: kept for the panel manager; this edition records nothing, so its button stays hidden.
  AnimatedContainer* recorderPanel = PopUp(holder, "Recorder Panel", HudKey("recorder"), {420, 200}, popL, popP, &body);
  HudStyle::Label(body, "Text", {0.5f, 0.5f}, {380, 60}, {0, -20}, 22, HAlign::Center, HudStyle::kText,
                  HudKey("recorderNone"));
  AnimatedContainer* recorderHolder = Holder(holder, "Recorder Button");
  PlaceHud(recorderHolder->gameObject(), column(3, false), column(3, true));
  Button* recBtn = RoundButton(recorderHolder->gameObject(), "ShowRecorder()", "record", HudKey("recorder"), kB);
  recBtn->GetComponent<RectTransform>()->Stretch();
  OpensPopUp(recBtn, recorderPanel);

  // Restart the level, with the locked notice beside it.
  Button* restart = RoundButton(holder, "RestartLevel()", "restart", HudKey("restart"), kB);
  PlaceHud(restart->gameObject(), column(2, false), column(2, true));
  restart->onClick.AddListener([] {
    if (GameManager* gm = GameManager::Instance) gm->RestartLevel();
  });
  Image* locked = HudStyle::Panel(holder, "Restart Locked", {1, 1}, {250, 48}, {0, 0});
  locked->cornerRadius = 24;
  HudStyle::Label(locked->gameObject(), "Text", {0.5f, 0.5f}, {230, 40}, {0, 0}, 22, HAlign::Center, HudStyle::kGold,
                  HudKey("restartLocked"));
  // Keeps the notice level with the restart button in slot 2 and 16 to its left. In landscape its
  // middle is at -470 - 24 = -494, the same as the button's at -438 - 56. The 256 is two slots of
  // 128, so it must change if the restart button moves to another slot.
  PlaceHud(locked->gameObject(), Spot{{1, 1}, {250, 48}, {-64 - kB - 16, -182 - 256 - 32}},
           Spot{{1, 1}, {250, 48}, {-20 - kB - 16, -496 - 256 - 32}});

  // All panels and their button holders start closed, without an animation. The restart button has
  // no container and is not part of this.
  for (AnimatedContainer* c : {speedPanel, timerPanel, recorderPanel, speedHolder, timerHolder, recorderHolder})
    c->InstantHide();

  auto* mc = root->AddComponent<MobileControls>();
  mc->crosshair = cross;
  mc->fireBtn = fireObj;
  mc->pauseBtn = pauseBtn->gameObject();
  mc->_restartLevelBtn = restart->gameObject();
  mc->_restartLockedLabel = locked->gameObject();
  mc->_timeSpeedContainer = speedPanel;
  mc->_timeSpeedBtn = speedHolder;
  mc->_timerContainer = timerPanel;
  mc->_timerBtn = timerHolder;
  mc->_recorderContainer = recorderPanel;
  mc->_recorderBtn = recorderHolder;
  mc->moveControls = moveGroup;
  mc->timerSlot = delaySlot;
  // Set once all the fields above are filled, so callbacks that go through `instance` find a
  // complete set of widgets.
  MobileControls::instance = mc;

  rig.touchCanvas = root;
  rig.touchHolder = holder;
  rig.mobileControls = mc;
  rig.moveStick = move;
  rig.fireStick = fire;
  rig.jumpButton = jump->gameObject();
  rig.lookSurface = look;
  return root;
}

// Builds the notice shown over the map preview. On touch platforms it is a larger-looking orange
// button that starts play; on desktop it is only a dark label that lets clicks through.
// PreviewStarter shows and hides it as the preview begins and ends.
GameObject* BuildPlayPrompt(GameObject* canvasRoot, bool touch) {
  GameObject* prompt = UI::CreateObject("Play Prompt", canvasRoot);
  prompt->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {touch ? 600.0f : 760.0f, 104}, {0, -250});
  auto* bg = prompt->AddComponent<Image>();
  bg->color = touch ? glm::vec4(0.98f, 0.62f, 0.16f, 0.92f) : glm::vec4(0.05f, 0.07f, 0.11f, 0.72f);
  bg->cornerRadius = 52;
  bg->shadow.enabled = true;
  bg->raycastTarget = touch;
  // Glyph supplies the font style, but its 160 by 64 box and its lack of wrapping do not suit a
  // sentence. The lines below turn wrapping on, let the size vary between 20 and 40 and stretch
  // the box over the prompt.
  BasicLabel* l = Glyph(prompt, "Text", "", 40, {0, 0});
  l->bestFit = true;  // the Russian prompt is the longest; it wraps before it gets small
  l->wrap = true;
  l->bestFitMinSize = 20;
  l->bestFitMaxSize = 40;
  LocalisedTexts::Apply(l, touch ? "player.tapToPlay" : "player.pressToPlay");
  l->GetComponent<RectTransform>()->Stretch(8);
  if (touch) {
    auto* b = prompt->AddComponent<Button>();
    b->onClick.AddListener([] {
      // The starter is found through the controller because SetUpPlayer puts both on the same
      // object.
      if (PlayerController* pc = PlayerController::instance)
        if (auto* s = pc->GetComponent<PreviewStarter>()) s->RequestPlay();
    });
  }
  return prompt;
}

}  // namespace

// Builds the whole rig in an order that matters: read the old camera, deactivate the root, create
// cameras and body, connect the controller and touch controls, then activate. World.camera may be
// null; an object is then created and stored there.
PlayerRig SetUpPlayer(Scene& scene, GameWorld& world, const PlayerSetupOptions& options) {
  PlayerRig rig;
  const bool touch = IsTouchPlatform(options.platform);
#ifndef __ANDROID__
  if (touch) Input::SetSimulateTouchWithMouse(true);  // the mouse stands in for a finger on desktop
#endif

  GameObject* root = world.camera ? world.camera : scene.CreateObject("Main Camera");
  world.camera = root;
  root->tag = "MainCamera";
  // The pose has to be saved now, because the root is moved to the origin below and the free and
  // preview cameras take over this view.
  const glm::vec3 startPos = root->transform().position();
  const glm::quat startRot = root->transform().rotation();
  CameraLook look;
  if (Camera* c = root->GetComponent<Camera>()) {
    // Copied before the old Camera is destroyed. It is removed at once, so that it cannot draw
    // alongside the rig's cameras.
    look = {c->fieldOfView, c->nearClipPlane, c->farClipPlane, c->clearFlags, c->backgroundColor};
    scene.DestroyImmediate(c);
  }
  root->SetActive(false);  // fill in the rig before the controller wakes up
  // With the root at the origin and unrotated, it adds no offset to the cameras parented to it.
  root->transform().SetPositionAndRotation(glm::vec3(0), glm::quat(1, 0, 0, 0));

  rig.freeCam = MakeCamera(scene, "Free Camera", root, look);
  rig.freeCam->transform().SetPositionAndRotation(startPos, startRot);
  rig.previewCam = MakeCamera(scene, "Map Preview Camera", root, look);
  rig.previewCam->AddComponent<MapPreviewFlight>();
  rig.previewCam->transform().SetPositionAndRotation(startPos, startRot);

  rig.body = scene.CreateObject("Player Body");
  // The body is not a child of the root, so it needs its own switch. It is still inactive when
  // this function returns.
  rig.body->SetActive(false);
  rig.body->layer = PlayerController::kBodyLayer;
  // Takes the camera's place on the ground plane but not its height: a start at (10, 25, -4) puts
  // the body at (10, 1, -4).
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
  // The eye sits 0.6 above the body's origin, which is a height of 1.6 at the start position.
  rig.bodyCam->transform().SetLocalPosition({0, 0.6f, 0});

  auto* pc = root->AddComponent<PlayerController>();
  pc->physBody = rig.body;
  pc->physCam = rig.bodyCam;
  pc->freeCam = rig.freeCam;
  pc->mapPreviewCam = rig.previewCam;
  pc->physRB = rig.bodyRigidbody;
  rig.controller = pc;

  // Needs the controller for the look surface, and must run before the JoyController is connected,
  // since it fills in rig.moveStick and rig.touchHolder.
  GameObject* touchRoot = BuildTouchControls(scene, pc, rig, touch);
  pc->_MobileControlsHolder = rig.touchHolder;
  auto* joy = root->AddComponent<JoyController>();
  joy->jostick = rig.moveStick;
  joy->pc = pc;

  // Stays null when no prompt is wanted, which is why the request at the end checks it.
  PreviewStarter* starter = nullptr;
  if (options.playPrompt) {
    starter = root->AddComponent<PreviewStarter>();
    starter->prompt = BuildPlayPrompt(touchRoot, touch);
  }
  root->AddComponent<PlayerKeyBindings>();

  rig.logger = UserLogger::Build(scene);

  // From here on the root's components can wake up, so every reference they rely on has to be
  // assigned above this line.
  root->SetActive(true);
  // Asked for only after activation. The switch out of the preview itself is made in the starter's
  // LateUpdate, so the rig is returned before play begins.
  if (!options.startInPreview && starter) starter->RequestPlay();
  return rig;
}

}  // namespace qorm
