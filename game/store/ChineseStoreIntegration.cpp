/*
 * Starts the SDK's initialisation on Awake and records success in a flag when the callback
 * arrives; a failure is logged and leaves the flag false.
 */
#include "game/store/ChineseStoreIntegration.h"

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/sdk/NimbaraSDK.h"

namespace qorm {

ChineseStoreIntegration* ChineseStoreIntegration::Instance = nullptr;

ChineseStoreIntegration::~ChineseStoreIntegration() {
  if (Instance == this) Instance = nullptr;
}

void ChineseStoreIntegration::Awake() {
  if (!Instance) Instance = this;
  // The callback may come after this component is gone, so it holds a Ref and checks it instead of
  // capturing this.
  Ref<ChineseStoreIntegration> self = this;
  IInitListener listener;
  listener.onInitializedAction = [self](const UserInfo&) {  // the game keeps nothing of the user
    if (ChineseStoreIntegration* s = self.Get()) s->initialized = true;
  };
  listener.onInitializeFailedAction = [](const std::string& message) { Log::Error(message); };
  NimbaraSDK::GetInstance()->Init(std::move(listener));
}

void ChineseStoreIntegration::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

}  // namespace qorm
