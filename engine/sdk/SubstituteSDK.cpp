/*
 * Answers Init and contact requests through Post, so the reply comes from a later Pump although it
 * is known at once. The advert, dialog and policy calls only write to the log, and Exit ends the
 * application directly.
 */
#include "engine/sdk/SubstituteSDK.h"

#include "engine/core/Log.h"

namespace qorm {

void SubstituteSDK::Init(IInitListener listener) {
  // The listener moves into the action, so it outlives this call.
  Post([l = std::move(listener)] {
    if (l.onInitializedAction) l.onInitializedAction(UserInfo{"local", "Player", ""});
  });
}

void SubstituteSDK::RewardedVideoAd(IAdsListener) {
  // Adverts are disabled: nothing loads, nothing completes.
  Log::Info("SDK substitute: no adverts");
}

void SubstituteSDK::CSContactInformationAPI(ICSPhoneUiListener listener) {
  Post([l = std::move(listener)] {
    if (l.onFailedAction) l.onFailedAction();
  });
}

void SubstituteSDK::CSContactInformationDialog(const std::string& title, const std::string& message) {
  Log::Info("SDK substitute: contact dialog '", title, "': ", message);
}

void SubstituteSDK::PrivacyPolicy() { Log::Info("SDK substitute: no privacy policy page"); }

void SubstituteSDK::Exit() { QuitApplication(); }

}  // namespace qorm
