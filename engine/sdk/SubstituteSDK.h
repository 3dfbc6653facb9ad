#pragma once
// Stands in for the publisher SDK where there is none: adverts disabled, no SDK exit, no
// customer-service contact; Init succeeds with a local user. Answers arrive on the frame loop.
#include "engine/sdk/NimbaraSDK.h"

namespace qorm {

class SubstituteSDK : public NimbaraSDK {
 public:
  const char* kind() const override { return "substitute"; }
  void Init(IInitListener listener) override;
  bool IsAdsEnabled() override { return false; }
  void BannerAd() override {}
  void InterstitialAd() override {}
  void RewardedVideoAd(IAdsListener listener) override;
  void CSContactInformationAPI(ICSPhoneUiListener listener) override;
  void CSContactInformationDialog(const std::string& title, const std::string& message) override;
  void PrivacyPolicy() override;
  bool ShouldUseSDKExit() override { return false; }
  void Exit() override;
};

}  // namespace qorm
