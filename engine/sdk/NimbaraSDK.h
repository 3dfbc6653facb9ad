#pragma once
// The publisher's SDK: adverts, the customer-service contact, the privacy policy and the exit
// flow. One shared instance, picked at start:
//   - SubstituteSDK: adverts disabled, no SDK exit, no contact service (the desktop default);
//   - DevNimbaraSDK: behaves like a real one, with its own on-screen panels (development, tests).
//
//   NimbaraSDK::Install(scene, "dev");     // at start; later calls replace the instance
//   NimbaraSDK::GetInstance()->Init({[](const UserInfo&) {...}, [](const std::string& msg) {...}});
//
// Listener actions never run inside the call that passes them: the SDK posts them and the frame
// loop (SdkSystem, early in each frame) delivers them, so they may touch scene objects freely.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorm {

class Scene;

struct UserInfo {
  std::string userId, userName, userToken;
};

struct IInitListener {
  std::function<void(const UserInfo&)> onInitializedAction;
  std::function<void(const std::string&)> onInitializeFailedAction;
};

struct IAdsListener {
  std::function<void()> onAdsLoadedAction;
  std::function<void()> onAdsCompleteAction;  // once, only when the reward was earned
};

struct ICSPhoneUiListener {
  std::function<void(const std::string&)> onSucceedAction;
  std::function<void()> onFailedAction;
};

class NimbaraSDK {
 public:
  virtual ~NimbaraSDK();

  // Never null: the substitute until another is installed.
  static NimbaraSDK* GetInstance();
  // Makes `sdk` the shared instance (null: a fresh substitute) and returns it. Actions the old
  // instance had not delivered are dropped with it.
  static NimbaraSDK* SetInstance(std::unique_ptr<NimbaraSDK> sdk);
  // "substitute" or "dev" (anything else: the substitute, with a warning), and the frame-loop
  // delivery on `scene`.
  static NimbaraSDK* Install(Scene& scene, const std::string& kind);

  virtual const char* kind() const = 0;

  virtual void Init(IInitListener listener) = 0;
  virtual bool IsAdsEnabled() = 0;
  virtual void BannerAd() = 0;
  virtual void InterstitialAd() = 0;
  virtual void RewardedVideoAd(IAdsListener listener) = 0;
  virtual void CSContactInformationAPI(ICSPhoneUiListener listener) = 0;
  virtual void CSContactInformationDialog(const std::string& title, const std::string& message) = 0;
  virtual void PrivacyPolicy() = 0;
  virtual bool ShouldUseSDKExit() = 0;
  virtual void Exit() = 0;

  // Once a frame, from the frame loop: the SDK's own work, then the actions posted before it.
  void Pump();
  size_t pendingActions() const { return queue_.size(); }
  // True while Pump delivers actions (tests check listeners run on the frame loop).
  static bool delivering();

 protected:
  virtual void Tick() {}
  // Queued for the next Pump; never run synchronously.
  void Post(std::function<void()> action);
  // Ends the application the way closing its window does.
  static void QuitApplication();

 private:
  std::vector<std::function<void()>> queue_, running_;
};

}  // namespace qorm
