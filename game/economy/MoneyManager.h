#pragma once
// The player's two balances, money and stars, and what a run of destruction earns. Balances are
// written through to the store on every change.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class AnimatedContainer;
class TextGraphic;

class MoneyManager : public Component {
  QORM_COMPONENT(MoneyManager)
 public:
  static MoneyManager* Instance;
  static constexpr int32_t kMaxCredit = 1000000;

  Ref<TextGraphic> moneyBalanceT, starsBalanceT, moneyEarnedT, moneyEarnedEndLevelT, multiplyRunRevT;
  int32_t moneyBalance = 0;
  int32_t starsBalance = 0;
  Ref<AnimatedContainer> moneyCanvas;
  Ref<GameObject> multiplyRunRevBut;
  int32_t startSessionBalance = 0;
  int32_t startSessionStars = 0;
  int32_t lastEarned = 0;

  ~MoneyManager() override;
  void Awake() override;

  bool ApprovePurchase(int32_t price);
  bool ApproveStarsPurchase(int32_t price);
  void IncreaseBalance(int32_t earned);
  void IncreaseStars(int32_t earned);
  int32_t RunEarnings(float progress) const;
  void UpdateRunEarnings(float progress);
  int32_t LevelDoneEarnings(bool additionalPlay);
  int32_t LevelDoneEarnings();
  void VerifyDoubleRevenue();
  void ShowMoneyCanvas();
  void HideMoneyCanvas();
  void UpdateBalance();
};

}  // namespace qorm
