#pragma once
// A development stand-in that behaves like the publisher's SDK, so the game's SDK paths can be
// played and tested on desktop: Init answers some frames later; adverts are on-screen panels
// with a countdown and a close button; a rewarded advert reports loaded when it is up and
// complete once, only when it ran to the end; the contact, privacy and exit calls open dialogs;
// ShouldUseSDKExit is a switch. Panels count real (unscaled) seconds, so they run while the
// game is paused. Buttons are named after their calls: "CloseAdvert()", "CloseDialog()",
// "ConfirmExit()", "CancelExit()".
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/sdk/NimbaraSDK.h"

namespace qorm {

class GameObject;
class Image;
class TextGraphic;

class DevNimbaraSDK : public NimbaraSDK {
 public:
  int initDelayFrames = 3;
  std::string initFailure;  // non-empty: Init fails with this message
  float rewardedSeconds = 5;
  float interstitialSeconds = 3;
  bool useSdkExit = false;
  bool contactAvailable = true;
  std::string contactText = "客服邮箱 support@nimbara.example · Support: support@nimbara.example";

  const char* kind() const override { return "dev"; }
  void Init(IInitListener listener) override;
  bool IsAdsEnabled() override { return true; }
  void BannerAd() override;
  void InterstitialAd() override;
  void RewardedVideoAd(IAdsListener listener) override;
  void CSContactInformationAPI(ICSPhoneUiListener listener) override;
  void CSContactInformationDialog(const std::string& title, const std::string& message) override;
  void PrivacyPolicy() override;
  bool ShouldUseSDKExit() override { return useSdkExit; }
  void Exit() override;

  enum class Panel { None, Rewarded, Interstitial, Dialog, ExitQuestion };
  Panel openPanel() const { return panel_; }
  float secondsLeft() const;
  bool bannerShown() const;
  // What the close button does: ends the advert or dialog; a rewarded advert closed before its
  // end earns nothing.
  void CloseAdvert();

 protected:
  void Tick() override;

 private:
  struct PendingInit {
    int framesLeft;
    IInitListener listener;
  };
  std::vector<PendingInit> inits_;
  Panel panel_ = Panel::None;
  IAdsListener rewarded_;
  bool loaded_ = false, completed_ = false;
  float elapsed_ = 0, length_ = 0;
  Ref<GameObject> canvas_, panelObj_, banner_;
  Ref<TextGraphic> countdownT_;
  Ref<Image> bar_;

  GameObject* Canvas();
  // A centred card over a dimmed screen; `seconds` > 0 adds a countdown and a bar.
  GameObject* Open(Panel kind, const std::string& title, const std::string& body, float seconds);
  void AddButton(GameObject* card, const char* name, const std::string& caption, float x, bool primary,
                 void (DevNimbaraSDK::*call)());
  void ClosePanel();
  void ConfirmExit();
  void UpdateCountdown();
};

}  // namespace qorm
