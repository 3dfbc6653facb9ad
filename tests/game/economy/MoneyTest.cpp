// Balances: credits inside the window only, charges never below zero, written through.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "game/economy/MoneyManager.h"

namespace qorm::testing {
namespace {

class Money : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store and its balance come first, because the manager reads its balance when it is
    // created.
    Prefs::SetCurrent(store.get());
    Prefs::SetInt("MoneyBalance", 50);
    GameObject* go = scene.CreateObject("Money");
    money = go->AddComponent<MoneyManager>();
  }
  // Takes the global pointer away before the fixture destroys the store behind it.
  void TearDown() override { Prefs::SetCurrent(nullptr); }
  std::unique_ptr<PrefsStore> store = PrefsStore::OpenInMemory();
  Scene scene;
  MoneyManager* money = nullptr;
};

TEST_F(Money, CreditsOutsideTheWindowChangeNothing) {
  ASSERT_EQ(MoneyManager::Instance, money);
  EXPECT_EQ(money->moneyBalance, 50) << "read at creation";
  // The cases build on one another: 50 + 1000000 = 1000050, then 1000001, -5 and 0 leave that sum
  // as it is.
  struct Case {
    int credit;
    int expected;
  } cases[] = {{1000000, 1000050}, {1000001, 1000050}, {-5, 1000050}, {0, 1000050}};
  for (const Case& c : cases) {
    money->IncreaseBalance(c.credit);
    EXPECT_EQ(money->moneyBalance, c.expected) << c.credit;
    EXPECT_EQ(Prefs::GetInt("MoneyBalance", 0), c.expected) << c.credit;
  }
  money->IncreaseStars(3);
  EXPECT_EQ(Prefs::GetInt("StarsBalance", 0), 3);
}

TEST_F(Money, APurchaseAtTheBalanceLeavesZeroAndOneMoreIsRefused) {
  EXPECT_FALSE(money->ApprovePurchase(51));
  EXPECT_EQ(money->moneyBalance, 50);
  EXPECT_TRUE(money->ApprovePurchase(50));
  EXPECT_EQ(money->moneyBalance, 0);
  // The default -1 tells a stored 0 from a missing key.
  EXPECT_EQ(Prefs::GetInt("MoneyBalance", -1), 0);
  EXPECT_FALSE(money->ApproveStarsPurchase(1));
}

TEST_F(Money, ABalanceNearTheTopDoesNotWrapNegative) {
  Prefs::SetInt("MoneyBalance", 2147000000);
  // A second manager is needed, as the first one read 50 at its creation.
  MoneyManager* rich = scene.CreateObject("Rich")->AddComponent<MoneyManager>();
  rich->IncreaseBalance(1000000);
  // 2147000000 + 1000000 would be 2148000000, past the int maximum, so the balance stops at that
  // maximum.
  EXPECT_EQ(rich->moneyBalance, 2147483647);
}

}  // namespace
}  // namespace qorm::testing
