/*
 * Imitates an advert and support SDK with panels drawn in the game's own UI, and reports results
 * by handing listener calls to Post. One panel is open at a time: Open closes the previous one,
 * builds a card and resets the timer, and the caller then adds the buttons. Tick counts down
 * pending Init calls and advances the advert on screen, while UpdateCountdown mirrors that timer
 * in the text and bar. ClosePanel resets the shared panel state, so anything belonging to a new
 * panel must be stored after Open returns. The banner is separate from the panels and is not
 * affected by them.
 */
#include "engine/sdk/DevNimbaraSDK.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"

namespace qorm {

namespace {
constexpr glm::vec4 kDim{0.02f, 0.03f, 0.05f, 0.78f};
constexpr glm::vec4 kCard{0.11f, 0.13f, 0.18f, 0.98f};
constexpr glm::vec4 kText{0.93f, 0.95f, 1.0f, 1};
constexpr glm::vec4 kMuted{0.70f, 0.75f, 0.85f, 1};
constexpr glm::vec4 kGold{1.0f, 0.80f, 0.30f, 1};
constexpr glm::vec4 kPrimary{0.25f, 0.55f, 1.0f, 1};
constexpr glm::vec4 kSecondary{0.30f, 0.34f, 0.44f, 1};

// Adds a centred label that may shrink to half its nominal size to fit the box, so a size of 48
// can go down to 24.
BasicLabel* Text(GameObject* parent, const char* name, const std::string& text, float size, glm::vec2 anchor,
                 glm::vec2 box, glm::vec2 pos, glm::vec4 color) {
  GameObject* go = UI::CreateObject(name, parent);
  go->GetComponent<RectTransform>()->Place(anchor, box, pos);
  auto* l = go->AddComponent<BasicLabel>();
  l->fontSize = size;
  l->bestFit = true;
  l->bestFitMinSize = static_cast<int>(size * 0.5f);
  l->bestFitMaxSize = static_cast<int>(size);
  l->alignment = HAlign::Center;
  l->verticalAlignment = VAlign::Middle;
  l->color = color;
  l->SetText(text);
  return l;
}
}  // namespace

void DevNimbaraSDK::Init(IInitListener listener) {
  // The delay is at least one Tick, so a listener is never answered from inside Init. With 3, the
  // count goes 2, 1, 0 and the third Tick answers.
  inits_.push_back({std::max(1, initDelayFrames), std::move(listener)});
}

void DevNimbaraSDK::Tick() {
  for (size_t i = 0; i < inits_.size();) {
    if (--inits_[i].framesLeft > 0) {
      ++i;
      continue;
    }
    // The listener is moved out before its entry is erased. The index stays put afterwards,
    // because the next entry has slid into this slot.
    IInitListener l = std::move(inits_[i].listener);
    inits_.erase(inits_.begin() + static_cast<long>(i));
    // The failure text is read when the delay runs out, so changing it after Init still decides
    // the outcome. The posted call keeps its own copy.
    const std::string failure = initFailure;
    Post([l = std::move(l), failure] {
      if (failure.empty()) {
        if (l.onInitializedAction) l.onInitializedAction(UserInfo{"dev-user", "Developer", "dev-token"});
      } else if (l.onInitializeFailedAction) {
        l.onInitializeFailedAction(failure);
      }
    });
  }
  // Dialogs and the exit question have no timer, so nothing below applies to them.
  if (panel_ != Panel::Rewarded && panel_ != Panel::Interstitial) return;
  if (!panelObj_) {  // the scene went away under the advert
    // Without this reset openPanel() would go on reporting an advert, and RewardedVideoAd would
    // refuse a new one as already showing.
    panel_ = Panel::None;
    return;
  }
  if (panel_ == Panel::Rewarded && !loaded_) {
    // Up on screen from this frame on: loaded now, the countdown starts.
    loaded_ = true;
    // The listener is captured by copy because ClosePanel empties rewarded_, possibly before the
    // posted call runs.
    Post([l = rewarded_] {
      if (l.onAdsLoadedAction) l.onAdsLoadedAction();
    });
    UpdateCountdown();
    // Returning here leaves elapsed_ at 0, so the time of the frame that opened the panel is not
    // counted towards the reward.
    return;
  }
  elapsed_ += Time::unscaledDeltaTime();
  if (panel_ == Panel::Rewarded && !completed_ && elapsed_ >= length_) {
    // elapsed_ keeps growing while the panel stays open; this flag makes completion post once.
    completed_ = true;
    Post([l = rewarded_] {
      if (l.onAdsCompleteAction) l.onAdsCompleteAction();
    });
  }
  UpdateCountdown();
}

float DevNimbaraSDK::secondsLeft() const {
  if (panel_ != Panel::Rewarded && panel_ != Panel::Interstitial) return 0;
  return std::max(0.0f, length_ - elapsed_);
}

bool DevNimbaraSDK::bannerShown() const { return static_cast<bool>(banner_); }

void DevNimbaraSDK::UpdateCountdown() {
  const float left = secondsLeft();
  // After 2 of 5 seconds the bar is at 0.4. A length of 0 counts as full, which avoids dividing by
  // zero.
  if (Image* b = bar_.Get()) b->fillAmount = length_ > 0 ? std::clamp(elapsed_ / length_, 0.0f, 1.0f) : 1;
  if (TextGraphic* t = countdownT_.Get()) {
    if (panel_ == Panel::Rewarded && completed_)
      t->SetText("奖励已获得 · Reward earned");
    else if (left > 0)
    {
      // Rounding up shows 5 for 4.2 seconds left and 1 for 0.3, so the text never reads 0 while
      // time remains.
      const std::string n = std::to_string(static_cast<int>(std::ceil(left)));
      t->SetText(panel_ == Panel::Rewarded ? n + " 秒后获得奖励 · Reward in " + n + " s" : n + " 秒 · " + n + " s");
    }
    else
      t->SetText("可以关闭 · You may close it");
  }
}

// Returns the SDK's canvas, creating it in the current scene when there is no live one. The result
// is null without a scene, so callers must check it.
GameObject* DevNimbaraSDK::Canvas() {
  if (GameObject* c = canvas_.Get()) return c;
  Scene* scene = Scene::Current();
  if (!scene) return nullptr;
  // The type needs its namespace here because the member function Canvas hides the name.
  qorm::Canvas* c = UI::CreateCanvas(*scene, "NimbaraSDK UI", {1920, 1080});
  c->sortOrder = 100;  // above every game screen
  canvas_ = c->gameObject();
  return c->gameObject();
}

// Returns the card for the caller to add buttons to, or null without a scene. Any open panel is
// closed first, even when nothing can replace it.
GameObject* DevNimbaraSDK::Open(Panel kind, const std::string& title, const std::string& body, float seconds) {
  ClosePanel();
  GameObject* root = Canvas();
  if (!root) return nullptr;
  GameObject* dim = UI::CreateObject(kind == Panel::Rewarded ? "Rewarded Advert" : kind == Panel::Interstitial
                                                                                     ? "Interstitial Advert"
                                                                                     : kind == Panel::ExitQuestion
                                                                                           ? "Exit Question"
                                                                                           : "SDK Dialog",
                                     root);
  dim->GetComponent<RectTransform>()->Stretch();
  auto* dimImg = dim->AddComponent<Image>();
  dimImg->color = kDim;  // catches the pointer: nothing under the advert can be pressed
  Image* card = UI::CreatePanel(dim, "Card", kCard, 32);
  card->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {980, 560});
  card->shadow.enabled = true;
  GameObject* c = card->gameObject();
  Text(c, "Title", title, 48, {0.5f, 1}, {900, 80}, {0, -40}, kText);
  Text(c, "Body", body, 32, {0.5f, 0.5f}, {880, 200}, {0, 50}, kMuted);
  // With 0 seconds neither countdown nor bar is made, and their references stay empty from
  // ClosePanel, so UpdateCountdown has nothing to change.
  if (seconds > 0) {
    countdownT_ = Text(c, "Countdown", "", 34, {0.5f, 0}, {880, 56}, {0, 190}, kGold);
    Image* track = UI::CreatePanel(c, "Progress", {1, 1, 1, 0.12f}, 8);
    track->GetComponent<RectTransform>()->Place({0.5f, 0}, {880, 16}, {0, 160});
    Image* fill = UI::CreatePanel(track->gameObject(), "Fill", kGold, 8);
    fill->GetComponent<RectTransform>()->Stretch();
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->fillAmount = 0;
    bar_ = fill;
  }
  panel_ = kind;
  // The dimmed backdrop is remembered rather than the card, since the card is its child and both
  // must go when the panel closes.
  panelObj_ = dim;
  elapsed_ = 0;
  length_ = seconds;
  return c;
}

void DevNimbaraSDK::AddButton(GameObject* card, const char* name, const std::string& caption, float x, bool primary,
                              void (DevNimbaraSDK::*call)()) {
  Button* b = UI::CreateButton(card, name, caption, primary ? kPrimary : kSecondary);
  b->GetComponent<RectTransform>()->Place({0.5f, 0}, {360, 100}, {x, 40});
  // The SDK lives as long as it is the shared instance; a button outliving it does nothing.
  b->onClick.AddListener([this, call] {
    if (NimbaraSDK::GetInstance() == this) (this->*call)();
  });
}

// Returns to the state with no panel, and may be called when none is open. Dropping rewarded_
// means that an advert replaced by another panel cannot complete later.
void DevNimbaraSDK::ClosePanel() {
  if (GameObject* p = panelObj_.Get())
    if (Scene* s = p->scene()) s->Destroy(p);
  panelObj_ = nullptr;
  countdownT_ = nullptr;
  bar_ = nullptr;
  panel_ = Panel::None;
  rewarded_ = {};
  loaded_ = completed_ = false;
}

void DevNimbaraSDK::CloseAdvert() {
  // This test must come before ClosePanel, which clears both values it reads. An early close posts
  // nothing to the listener.
  if (panel_ == Panel::Rewarded && !completed_) Log::Info("SDK dev: rewarded advert closed early, no reward");
  ClosePanel();
}

void DevNimbaraSDK::RewardedVideoAd(IAdsListener listener) {
  // A second request is refused because Open would close the running advert and discard its
  // listener.
  if (panel_ == Panel::Rewarded) {
    Log::Warning("SDK dev: a rewarded advert is already showing");
    return;
  }
  GameObject* card = Open(Panel::Rewarded, "激励广告 · Rewarded advert",
                          "开发用 SDK：看完广告即可获得奖励。\nDevelopment SDK: watch to the end to earn the reward.",
                          rewardedSeconds);
  if (!card) return;
  // Stored after Open, whose ClosePanel call would otherwise wipe it.
  rewarded_ = std::move(listener);
  // Fills in the label now; Open creates it empty, and it would stay blank until the next Tick.
  UpdateCountdown();
  AddButton(card, "CloseAdvert()", "关闭 · Close", 0, false, &DevNimbaraSDK::CloseAdvert);
}

void DevNimbaraSDK::InterstitialAd() {
  GameObject* card = Open(Panel::Interstitial, "广告 · Advert", "开发用 SDK 的插页广告。\nDevelopment SDK interstitial.",
                          interstitialSeconds);
  if (!card) return;
  UpdateCountdown();
  AddButton(card, "CloseAdvert()", "关闭 · Close", 0, false, &DevNimbaraSDK::CloseAdvert);
}

void DevNimbaraSDK::BannerAd() {
  if (banner_) return;
  GameObject* root = Canvas();
  if (!root) return;
  Image* strip = UI::CreatePanel(root, "Banner Advert", {0.96f, 0.97f, 1.0f, 0.92f}, 12);
  strip->GetComponent<RectTransform>()->Place({0, 0}, {560, 64}, {16, 16});
  // The strip ignores the pointer, so presses reach whatever lies under it.
  strip->raycastTarget = false;
  Text(strip->gameObject(), "Text", "横幅广告 · Banner advert (dev SDK)", 26, {0.5f, 0.5f}, {540, 56}, {0, 0},
       {0.15f, 0.18f, 0.25f, 1});
  banner_ = strip->gameObject();
}

void DevNimbaraSDK::CSContactInformationAPI(ICSPhoneUiListener listener) {
  // Availability and text are captured at the time of the call, so later changes to the fields do
  // not alter this answer.
  const bool ok = contactAvailable;
  Post([l = std::move(listener), ok, text = contactText] {
    if (ok && l.onSucceedAction) l.onSucceedAction(text);
    if (!ok && l.onFailedAction) l.onFailedAction();
  });
}

void DevNimbaraSDK::CSContactInformationDialog(const std::string& title, const std::string& message) {
  if (GameObject* card = Open(Panel::Dialog, title, message, 0))
    AddButton(card, "CloseDialog()", "确定 · OK", 0, true, &DevNimbaraSDK::CloseAdvert);
}

void DevNimbaraSDK::PrivacyPolicy() {
  if (GameObject* card = Open(Panel::Dialog, "隐私政策 · Privacy policy",
                              "开发用 SDK 不收集任何数据。\nThe development SDK collects no data.", 0))
    AddButton(card, "CloseDialog()", "确定 · OK", 0, true, &DevNimbaraSDK::CloseAdvert);
}

void DevNimbaraSDK::Exit() {
  if (GameObject* card = Open(Panel::ExitQuestion, "退出游戏？ · Quit the game?", "", 0)) {
    // The buttons are 360 wide and their positions 400 apart, which leaves a gap of 40.
    AddButton(card, "ConfirmExit()", "退出 · Quit", -200, true, &DevNimbaraSDK::ConfirmExit);
    AddButton(card, "CancelExit()", "取消 · Cancel", 200, false, &DevNimbaraSDK::CloseAdvert);
  }
}

void DevNimbaraSDK::ConfirmExit() {
  // The panel state is reset first, so openPanel() already reports None when QuitApplication runs.
  ClosePanel();
  QuitApplication();
}

}  // namespace qorm
