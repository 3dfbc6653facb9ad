/*
 * Runs the armoury: it spends the campaign's firepower, unlocks and finds guns, and decides when
 * to offer a free use in return for an advert. TryShoot takes a gun's cost from the allowance,
 * then refreshes the label and the slots; ResetWeaponsCampaign refills it from the current map.
 * Parts that may be absent are reached through hooks, each tested before it is called. The offer
 * depends on two counters here and a saved count of adverts shown.
 */
#include "game/weapons/Weaponry.h"

#include "game/maps/MapCompaign.h"
#include "game/maps/MapManager.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/localisation/LocalisedTexts.h"
#include "game/records/UserLogger.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponHooks.h"

namespace qorm {

Weaponry* Weaponry::instance = nullptr;

Weaponry::~Weaponry() {
  // Cleared only by its current holder, so destroying an older armoury does not drop a newer one.
  if (instance == this) instance = nullptr;
}

void Weaponry::Awake() {
  instance = this;
  GameObject* parent = weaponItemParent.Get();
  // Hides every entry first; the loop below shows one for each gun present. With 12 entries and 10
  // guns, the last two stay hidden.
  if (parent)
    for (Transform* c : parent->transform().children()) c->gameObject()->SetActive(false);
  for (size_t i = 0; i < guns.size(); ++i) {
    Gun* g = guns[i];
    if (!g) continue;
    g->LoadGun();
    g->ResetCampaign();
    // Inventory entries (one per gun) are loaded by the inventory view once it exists.
    if (parent && i < parent->transform().childCount()) parent->transform().GetChild(i)->gameObject()->SetActive(true);
  }
}

bool Weaponry::TryShoot(Gun* gun) {
  // A cost equal to what is left is allowed: 5 left and a cost of 5 fires and leaves 0.
  if (!gun || firePowerLeft < gun->firepower) return false;
  firePowerLeft -= gun->firepower;
  UpdatePowerInUse();
  if (WeaponHooks::refreshSlots) WeaponHooks::refreshSlots();
  return true;
}

void Weaponry::ResetWeaponsCampaign() {
  const MapCompaign* c = MapManager::instance ? MapManager::instance->GetCurrentMapCampaign() : nullptr;
  // Without a current campaign map the allowance is 0, so guns that cost anything cannot fire.
  firePowerLeft = c ? c->maxFirePower : 0;
  UpdatePowerInUse();
}

void Weaponry::UpdatePowerInUse() {
  if (TextGraphic* t = firePowerCampaignT.Get()) t->SetText(std::to_string(firePowerLeft));
}

// Empty slots are passed over, so an armoury with no guns counts as used up.
bool Weaponry::AllGunsUsed() const {
  for (Gun* g : guns)
    if (g && g->amountCampaign > 0) return false;
  return true;
}

void Weaponry::UnlockGun(int gunID) {
  if (gunID < 0 || gunID >= static_cast<int>(guns.size()) || !guns[static_cast<size_t>(gunID)]) return;
  Gun* g = guns[static_cast<size_t>(gunID)];
  if (WeaponHooks::analyticsEvent) WeaponHooks::analyticsEvent(g->goodsName);
  g->UnlockGun();
  if (WeaponHooks::refreshGunVisual) WeaponHooks::refreshGunVisual(g);
}

std::string Weaponry::ParamIdToString(int id) {
  switch (id) {
    case 0: return "Force";
    case 1: return "Radius";
    case 2: return "Duration";
    case 3: return "Potential Force";
    default: return "UNKNOWN";
  }
}

void Weaponry::PingFreeUseOffer() {
  if (WeaponHooks::tutorialRunning && WeaponHooks::tutorialRunning()) return;
  if (AnimatedContainer* small = _freeGunUseLabelOffer.Get())
    if (small->isVisible() || small->isShowing()) return;
  if (!WeaponHooks::hasLockedGun || !WeaponHooks::hasLockedGun()) return;
  // Counted even when no advert is ready, so the offer can come at the first later ping that finds
  // one.
  pingsAmount += 1;
  if (!WeaponHooks::freeUseAdReady || !WeaponHooks::freeUseAdReady()) return;
  if (pingsAmount >= pingsToOffer) {
    // Each offer raises the bar: the first needs 2 pings, the next 3 more.
    pingsToOffer += 1;
    pingsAmount = 0;
    ShowFreeUseOffer();
  }
}

void Weaponry::ShowFreeUseOffer() {
  // The full offer is used until two adverts have been shown, then the small label.
  if (Prefs::GetInt("ChoseFreeUse", 0) < 2) {
    if (AnimatedContainer* full = _freeGunUseFullOffer.Get()) full->Show();
  } else if (AnimatedContainer* small = _freeGunUseLabelOffer.Get()) {
    small->Show();
  }
}

void Weaponry::DelayFreeUseOffer() {
  if (AnimatedContainer* full = _freeGunUseFullOffer.Get()) full->Hide();
  if (AnimatedContainer* small = _freeGunUseLabelOffer.Get()) small->Show();
}

void Weaponry::WatchAdForFreeUse() {
  const bool shown = WeaponHooks::showFreeUseAd && WeaponHooks::showFreeUseAd();
  if (!shown) {
    if (UserLogger* log = UserLogger::Instance) log->LogMessage(Tr("weapons.adNotReady"), 2);
    return;
  }
  if (AnimatedContainer* full = _freeGunUseFullOffer.Get()) full->Hide();
  if (AnimatedContainer* small = _freeGunUseLabelOffer.Get()) small->Hide();
  Prefs::SetInt("ChoseFreeUse", Prefs::GetInt("ChoseFreeUse", 0) + 1);
}

// An exact goods name beats a type name, and the lowest id wins within each pass.
int Weaponry::FindGun(const std::string& nameOrType) const {
  for (size_t i = 0; i < guns.size(); ++i)
    if (guns[i] && guns[i]->goodsName == nameOrType) return static_cast<int>(i);
  Gun::WeaponType t;
  if (!Gun::TypeFromName(nameOrType, t)) return -1;
  for (size_t i = 0; i < guns.size(); ++i)
    if (guns[i] && guns[i]->type == t) return static_cast<int>(i);
  return -1;
}

}  // namespace qorm
