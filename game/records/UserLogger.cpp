/*
 * Shows one message at a time on a panel that a routine hides again after a real-time delay. Both
 * log calls stop the running routine before starting theirs, so an older message's timer cannot
 * hide a newer message early. They differ in the label colour they set first. Build creates the
 * whole object tree, and Instance points at the logger that woke last until that one is destroyed.
 */
#include "game/records/UserLogger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"

namespace qorm {

UserLogger* UserLogger::Instance = nullptr;

UserLogger::~UserLogger() {
  if (Instance == this) Instance = nullptr;
}

void UserLogger::Awake() {
  Instance = this;
  // The label's own colour is remembered here because LogMessageWhite overwrites it; LogMessage
  // puts it back.
  if (BasicLabel* l = logT.Get()) startColor = l->color;
}

void UserLogger::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UserLogger::LogMessage(const std::string& msg, float duration) {
  StopRoutine(coroutine);
  if (BasicLabel* l = logT.Get()) l->color = startColor;
  coroutine = StartRoutine(Log(msg, duration));
}

void UserLogger::LogMessageWhite(const std::string& msg, float duration) {
  if (BasicLabel* l = logT.Get()) l->color = glm::vec4(1, 1, 1, 1);
  StopRoutine(coroutine);
  coroutine = StartRoutine(Log(msg, duration));
}

// The text is taken by value so that the routine owns its copy and does not depend on the caller's
// string.
Routine UserLogger::Log(std::string msg, float time) {
  if (GameObject* panel = logCanvas.Get()) panel->SetActive(true);
  if (BasicLabel* l = logT.Get()) l->SetText(msg);
  co_await WaitRealSeconds(time);
  if (GameObject* panel = logCanvas.Get()) panel->SetActive(false);
}

UserLogger* UserLogger::Build(Scene& scene) {
  GameObject* root = scene.CreateObject("User Log");
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = 0.5f;
  canvas->sortOrder = 30;  // above the HUD and the touch controls

  GameObject* panel = UI::CreateObject("Log Panel", root);
  panel->GetComponent<RectTransform>()->Place({0.5f, 1}, {900, 78}, {0, -250});  // clear of the top panels, portrait too
  auto* bg = panel->AddComponent<Image>();
  bg->color = {0.05f, 0.07f, 0.11f, 0.78f};
  bg->cornerRadius = 39;
  bg->raycastTarget = false;
  bg->shadow.enabled = true;

  GameObject* text = UI::CreateObject("Log Text", panel);
  text->GetComponent<RectTransform>()->Stretch(12);
  auto* label = text->AddComponent<BasicLabel>();
  label->fontSize = 34;
  label->alignment = HAlign::Center;
  label->verticalAlignment = VAlign::Middle;
  label->wrap = false;
  label->bestFit = true;
  label->bestFitMinSize = 18;
  label->bestFitMaxSize = 34;
  label->color = {1.0f, 0.86f, 0.42f, 1};  // warm amber: the normal message colour
  label->outline.width = 1.5f;
  panel->SetActive(false);

  root->SetActive(false);  // fields first, then wake up
  auto* logger = root->AddComponent<UserLogger>();
  logger->logCanvas = panel;
  logger->logT = label;
  // Awake reads logT to fill startColor, so the references must be set before this activation;
  // otherwise normal messages would come out in the default white.
  root->SetActive(true);
  return logger;
}

}  // namespace qorm
