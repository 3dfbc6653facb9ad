/*
 * Loads the money and stars balances in Awake, then passes purchases through Charge and earnings
 * through Credit, which check the amount, change the balance and store it. RunEarnings works out
 * the pay for a progress value without changing anything; UpdateRunEarnings only shows it, while
 * the LevelDoneEarnings overloads pay it. Those two share lastEarned, so the plain overload must
 * run before the additional-play one.
 */
#include "game/economy/MoneyManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/maps/CampaignManager.h"
#include "game/maps/MapInstance.h"
#include "game/maps/MapManager.h"
#include "game/structure/DebriManager.h"

namespace qorm {

MoneyManager* MoneyManager::Instance = nullptr;

MoneyManager::~MoneyManager() {
  // Awake lets a newer manager take over Instance, so an older one must not clear it.
  if (Instance == this) Instance = nullptr;
}

void MoneyManager::Awake() {
  moneyBalance = Prefs::GetInt("MoneyBalance", 0);
  starsBalance = Prefs::GetInt("StarsBalance", 0);
  Instance = this;
  startSessionBalance = moneyBalance;
  startSessionStars = starsBalance;
  UpdateBalance();
}

namespace {
// A price above the balance changes nothing and stores nothing. With a balance of 500, a price of
// 200 leaves 300, and a price of 500 is still accepted.
bool Charge(int32_t& balance, int32_t price, const char* key) {
  if (balance < price) return false;
  balance -= price;
  Prefs::SetInt(key, balance);
  return true;
}
// Amounts outside 0 to kMaxCredit are refused with balance and store untouched. The sum is taken
// in 64 bits: 2147483000 plus 1000 gives 2147484000, which is then held at 2147483647.
bool Credit(int32_t& balance, int32_t earned, const char* key) {
  if (earned < 0 || earned > MoneyManager::kMaxCredit) return false;
  // A balance near the top of the integer range stays there instead of wrapping negative.
  const int64_t sum = static_cast<int64_t>(balance) + earned;
  balance = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  Prefs::SetInt(key, balance);
  return true;
}
}  // namespace

bool MoneyManager::ApprovePurchase(int32_t price) {
  const bool ok = Charge(moneyBalance, price, "MoneyBalance");
  if (ok) UpdateBalance();
  return ok;
}

bool MoneyManager::ApproveStarsPurchase(int32_t price) {
  const bool ok = Charge(starsBalance, price, "StarsBalance");
  if (ok) UpdateBalance();
  return ok;
}

void MoneyManager::IncreaseBalance(int32_t earned) {
  if (Credit(moneyBalance, earned, "MoneyBalance")) UpdateBalance();
}

void MoneyManager::IncreaseStars(int32_t earned) {
  if (Credit(starsBalance, earned, "StarsBalance")) UpdateBalance();
}

int32_t MoneyManager::RunEarnings(float progress) const {
  const GameManager* gm = GameManager::Instance;
  if (gm && gm->isPlayingCustomMap()) {
    // Editor maps: a slowly growing scale by the number of placed objects. The editor is not
    // part of this build yet, so its count is 0 and such a run earns nothing.
    const int32_t objects = 0;
    // The division is between integers, so 38 objects would give 2, then 1.5 to the power 0.4, cut
    // to 1. Below 19 objects the base is negative and the power is NaN, which clamp would let
    // through.
    const float base = std::pow(static_cast<float>(objects / 19) - 0.5f, 0.4f);
    float c = std::isnan(base) ? 0.0f : std::trunc(base);
    c = std::clamp(c, 0.0f, 20.0f);
    return static_cast<int32_t>(c * progress);
  }
  const MapManager* mm = MapManager::instance;
  const MapInstance* mi = mm ? mm->GetCurrentMapInstance() : nullptr;
  const float maxEarnings = mi ? mi->maxEarnings : 0.0f;
  const CampaignManager* cm = CampaignManager::instance;
  // With maxEarnings 1000 and progress 0.5, a campaign run earns 718 and any other premade run
  // 238. Without a map instance both give 0.
  if (cm && cm->isCampaignMode())
    return static_cast<int32_t>(std::pow(progress + 0.005f, 0.75f) * maxEarnings * 1.2f);
  return static_cast<int32_t>(maxEarnings / 2.1f * progress);
}

void MoneyManager::UpdateRunEarnings(float progress) {
  if (TextGraphic* t = moneyEarnedT.Get()) t->SetText("+" + std::to_string(RunEarnings(progress)));
}

int32_t MoneyManager::LevelDoneEarnings() {
  const DebriManager* dm = DebriManager::instance;
  const int32_t earned = RunEarnings(dm ? dm->mapProgress() : 0.0f);
  lastEarned = earned;
  IncreaseBalance(earned);
  if (TextGraphic* t = moneyEarnedEndLevelT.Get()) t->SetText("+" + std::to_string(earned));
  return earned;
}

int32_t MoneyManager::LevelDoneEarnings(bool additionalPlay) {
  if (!additionalPlay) return LevelDoneEarnings();
  const DebriManager* dm = DebriManager::instance;
  // Only the gain over the first payout is paid: 300 before and 450 now adds 150. A lower result
  // is refused by Credit and shown as +0, but the negative difference is still returned.
  const int32_t amount = RunEarnings(dm ? dm->mapProgress() : 0.0f) - lastEarned;
  IncreaseBalance(amount);
  if (TextGraphic* t = moneyEarnedEndLevelT.Get()) t->SetText("+" + std::to_string(std::max(amount, 0)));
  return amount;
}

void MoneyManager::VerifyDoubleRevenue() {
  const DebriManager* dm = DebriManager::instance;
  IncreaseBalance(2 * RunEarnings(dm ? dm->mapProgress() : 0.0f));
}

void MoneyManager::ShowMoneyCanvas() {
  UpdateBalance();
  if (AnimatedContainer* c = moneyCanvas.Get()) c->Show();
}

void MoneyManager::HideMoneyCanvas() {
  if (AnimatedContainer* c = moneyCanvas.Get()) c->Hide();
}

void MoneyManager::UpdateBalance() {
  if (TextGraphic* t = moneyBalanceT.Get()) t->SetText(std::to_string(moneyBalance));
  if (TextGraphic* t = starsBalanceT.Get()) t->SetText(std::to_string(starsBalance));
}

}  // namespace qorm
