#include "game/flow/GameWiring.h"

#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerSetup.h"
#include "game/player/PreviewStarter.h"
#include "game/weapons/WeaponHooks.h"

namespace qorm {

void WireGame(const GameWorldOptions& options) {
  // The platform family decides which controls are shown.
  const bool touch = IsTouchPlatform(options.platform);
  PlayerController::isTouchDevice = [touch] { return touch; };

  // Not built yet, so left empty (each caller carries on without):
  //   campaign:   PlayerController::isCampaignMode, GameManager::playingCampaignHook,
  //               WeaponHooks::campaignMaxFirePower
  //   editor:     PlayerController::isBuilding
  //   catalogue:  MobileControls::canRestart (MapManager.CanRestart)
  //   tutorial:   MobileControls::isTutorial, WeaponHooks::tutorialRunning
  //   pause menu: PlayerKeyBindings::back (GameManager.PauseMenu)
  //   statistics: WeaponHooks::statRecordGunUse, WeaponHooks::statRecordBarrelGoOff
  //   slots:      WeaponHooks::refreshSlots, freeSlotsRefresh, editSlots, hasLockedGun, refreshGunVisual
  //   adverts:    WeaponHooks::freeUseAdReady, WeaponHooks::showFreeUseAd
  //   analytics:  WeaponHooks::analyticsEvent
}

std::vector<WiringLink> WiringLinks() {
  auto set = [](const auto& slot) { return [&slot] { return static_cast<bool>(slot); }; };
  return {
      {"PlayerController::isTouchDevice", "platform choice", true, set(PlayerController::isTouchDevice)},
      {"PlayerController::isCampaignMode", "campaign", false, set(PlayerController::isCampaignMode)},
      {"GameManager::playingCampaignHook", "campaign", false, set(GameManager::playingCampaignHook)},
      {"WeaponHooks::campaignMaxFirePower", "campaign", false, set(WeaponHooks::campaignMaxFirePower)},
      {"PlayerController::isBuilding", "editor", false, set(PlayerController::isBuilding)},
      {"MobileControls::canRestart", "map catalogue", false, set(MobileControls::canRestart)},
      {"MobileControls::isTutorial", "tutorial", false, set(MobileControls::isTutorial)},
      {"WeaponHooks::tutorialRunning", "tutorial", false, set(WeaponHooks::tutorialRunning)},
      {"PlayerKeyBindings::back", "pause menu", false, set(PlayerKeyBindings::back)},
      {"WeaponHooks::statRecordGunUse", "statistics", false, set(WeaponHooks::statRecordGunUse)},
      {"WeaponHooks::statRecordBarrelGoOff", "statistics", false, set(WeaponHooks::statRecordBarrelGoOff)},
      {"WeaponHooks::refreshSlots", "weapon slots", false, set(WeaponHooks::refreshSlots)},
      {"WeaponHooks::freeSlotsRefresh", "weapon slots", false, set(WeaponHooks::freeSlotsRefresh)},
      {"WeaponHooks::editSlots", "weapon slots", false, set(WeaponHooks::editSlots)},
      {"WeaponHooks::hasLockedGun", "weapon slots", false, set(WeaponHooks::hasLockedGun)},
      {"WeaponHooks::refreshGunVisual", "weapon slots", false, set(WeaponHooks::refreshGunVisual)},
      {"WeaponHooks::freeUseAdReady", "adverts", false, set(WeaponHooks::freeUseAdReady)},
      {"WeaponHooks::showFreeUseAd", "adverts", false, set(WeaponHooks::showFreeUseAd)},
      {"WeaponHooks::analyticsEvent", "analytics", false, set(WeaponHooks::analyticsEvent)},
  };
}

}  // namespace qorm
