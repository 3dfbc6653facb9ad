#include "game/flow/GameWiring.h"

#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/maps/MapManager.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerSetup.h"
#include "game/player/PreviewStarter.h"
#include "game/structure/DebriManager.h"
#include "game/weapons/WeaponHooks.h"

namespace qorm {

void WireGame(const GameWorldOptions& options) {
  // The platform family decides which controls are shown.
  const bool touch = IsTouchPlatform(options.platform);
  PlayerController::isTouchDevice = [touch] { return touch; };
  // The pause menu is one of the menus: a world without them keeps the pointer fallbacks.
  PlayerKeyBindings::back = nullptr;
  if (options.menus)
    PlayerKeyBindings::back = [] {
      if (GameManager* gm = GameManager::Instance) gm->PauseMenu();
    };

  // Not built yet, so left empty (each caller carries on without):
  //   editor:     PlayerController::isBuilding
  //   tutorial:   MobileControls::isTutorial, WeaponHooks::tutorialRunning
  //   statistics: WeaponHooks::statRecordGunUse, WeaponHooks::statRecordBarrelGoOff
  //   slots:      WeaponHooks::refreshSlots, freeSlotsRefresh, editSlots, hasLockedGun, refreshGunVisual
  //   adverts:    WeaponHooks::freeUseAdReady, WeaponHooks::showFreeUseAd
  //   analytics:  WeaponHooks::analyticsEvent
}

std::vector<WiringLink> WiringLinks() {
  auto set = [](const auto& slot) { return [&slot] { return static_cast<bool>(slot); }; };
  return {
      {"PlayerController::isTouchDevice", "platform choice", true, set(PlayerController::isTouchDevice)},
      {"PlayerController::isBuilding", "editor", false, set(PlayerController::isBuilding)},
      {"MobileControls::isTutorial", "tutorial", false, set(MobileControls::isTutorial)},
      {"WeaponHooks::tutorialRunning", "tutorial", false, set(WeaponHooks::tutorialRunning)},
      {"PlayerKeyBindings::back", "pause menu", true, set(PlayerKeyBindings::back)},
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

// The statistics of a run that was left (shots, pieces, destroyed and burnt counts) go to the
// statistics manager once it exists; until then a run is recorded nowhere.
void RecordRunStatistics(const RunRecord& run) { (void)run; }

}  // namespace qorm
