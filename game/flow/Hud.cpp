#include "game/flow/Hud.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/structure/DebriManager.h"

namespace qorm {

namespace {
GameObject* Panel(Scene& s, GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
  GameObject* go = s.CreateObject(name, parent);
  go->AddComponent<RectTransform>()->Place(anchor, size, pos);
  auto* img = go->AddComponent<Image>();
  img->color = {0.07f, 0.09f, 0.13f, 0.62f};
  img->cornerRadius = 18;
  img->raycastTarget = false;
  img->shadow.enabled = true;
  return go;
}

BasicLabel* Label(Scene& s, GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                  float fontSize, HAlign align, glm::vec4 color = {1, 1, 1, 1}) {
  GameObject* go = s.CreateObject(name, parent);
  go->AddComponent<RectTransform>()->Place(anchor, size, pos);
  auto* l = go->AddComponent<BasicLabel>();
  l->fontSize = fontSize;
  l->alignment = align;
  l->verticalAlignment = VAlign::Middle;
  l->color = color;
  l->wrap = false;
  l->outline.width = 2;
  return l;
}
}  // namespace

GameObject* BuildHud(Scene& s, DebriManager* dm, GameManager* gm, bool touch) {
  GameObject* canvasObj = s.CreateObject("HUD");
  canvasObj->AddComponent<RectTransform>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;

  // Destroyed share, top centre.
  GameObject* prog = Panel(s, canvasObj, "Progress", {0.5f, 1}, {360, 110}, {0, -24});
  Label(s, prog, "Caption", {0.5f, 1}, {340, 34}, {0, -10}, 24, HAlign::Center, {0.75f, 0.82f, 0.92f, 1})
      ->SetText("DESTROYED");
  BasicLabel* progress = Label(s, prog, "Value", {0.5f, 0}, {340, 64}, {0, 8}, 56, HAlign::Center, {1, 0.84f, 0.3f, 1});
  progress->SetText("0.0%");

  // Registry counts, top left.
  GameObject* counts = Panel(s, canvasObj, "Counts", {0, 1}, {330, 196}, {24, -24});
  const char* names[] = {"Blocks", "Debris", "Frozen", "Bodies"};
  BasicLabel* values[4];
  for (int i = 0; i < 4; ++i) {
    const float y = -18 - 42.0f * static_cast<float>(i);
    Label(s, counts, names[i], {0, 1}, {170, 40}, {22, y}, 28, HAlign::Left, {0.75f, 0.82f, 0.92f, 1})->SetText(names[i]);
    values[i] = Label(s, counts, "Value", {1, 1}, {130, 40}, {-22, y}, 30, HAlign::Right);
    values[i]->SetText("0");
  }

  // Time speed, top right.
  GameObject* time = Panel(s, canvasObj, "Time", {1, 1}, {300, 110}, {-24, -24});
  Label(s, time, "Caption", {0.5f, 1}, {280, 34}, {0, -10}, 24, HAlign::Center, {0.75f, 0.82f, 0.92f, 1})
      ->SetText("TIME");
  BasicLabel* speed = Label(s, time, "Speed", {0, 0}, {150, 60}, {20, 8}, 46, HAlign::Left);
  BasicLabel* level = Label(s, time, "Level", {1, 0}, {110, 60}, {-20, 8}, 46, HAlign::Right, {1, 0.84f, 0.3f, 1});

  // Keyboard hint, bottom centre (phones have their own controls on screen).
  if (!touch)
    Label(s, canvasObj, "Hint", {0, 1}, {900, 36}, {28, -232}, 22, HAlign::Left, {1, 1, 1, 0.75f})
        ->SetText("WASD + mouse: fly  ·  click: fire  ·  1-9: weapon  ·  scroll: time  ·  F: freeze");

  if (dm) {
    dm->progressT = progress;
    dm->blocksT = values[0];
    dm->debrisT = values[1];
    dm->frozT = values[2];
    dm->objectsAmount = values[3];
  }
  if (gm) {
    gm->speedT = speed;
    gm->speedLvlT = level;
    gm->UpdateTimeSpeed();
  }
  return canvasObj;
}

}  // namespace qorm
