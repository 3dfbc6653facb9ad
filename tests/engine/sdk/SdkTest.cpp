// The publisher SDK's two implementations: answers on the frame loop, the development SDK's
// adverts and dialogs driven through their buttons.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/InputSystem.h"
#include "engine/sdk/DevNimbaraSDK.h"
#include "engine/sdk/NimbaraSDK.h"
#include "engine/sdk/SubstituteSDK.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"

namespace qorm {
namespace {

// The SDK instance is static while the scene belongs to each test. TearDown clears the instance
// while the scene still exists, so no SDK carries over into the next test.
class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override { InputSystem::Install(scene); }
  void TearDown() override { NimbaraSDK::SetInstance(nullptr); }
  // The cast is unchecked and holds only because the kind is "dev"; an unknown kind installs the
  // substitute instead.
  DevNimbaraSDK* Dev() { return static_cast<DevNimbaraSDK*>(NimbaraSDK::Install(scene, "dev")); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Frame(1.0 / 60);
  }
  void Seconds(double s) {
    // Measured on unscaled time, so a changed time scale would not stretch the wait. The loop runs
    // whole frames and may overshoot by up to one.
    const double end = Time::unscaledTimeAsDouble() + s;
    while (Time::unscaledTimeAsDouble() < end) scene.Frame(1.0 / 60);
  }
  // Returns the first button whose object has this name, or null when there is none, which tests
  // also use to show that a panel is closed.
  Button* FindButton(const char* name) {
    for (Button* b : scene.FindObjectsOfType<Button>())
      if (b->gameObject()->name == name) return b;
    return nullptr;
  }
  Scene scene;
};

TEST_F(SdkTest, DevInitAnswersOnALaterFrameOnTheFrameLoop) {
  DevNimbaraSDK* sdk = Dev();
  sdk->initDelayFrames = 3;
  int answers = 0;
  uint64_t answeredIn = 0;
  bool onLoop = false;
  // Read before any frame runs. The first frame after the call still carries this number, so the
  // third one is calledIn + 2.
  const uint64_t calledIn = Time::frameCount();
  sdk->Init({[&](const UserInfo& u) {
               ++answers;
               answeredIn = Time::frameCount();
               // Records whether the answer came from the SDK's delivery step on the frame loop
               // rather than from inside Init.
               onLoop = NimbaraSDK::delivering();
               EXPECT_FALSE(u.userId.empty());
             },
             [&](const std::string&) { ADD_FAILURE() << "no failure expected"; }});
  EXPECT_EQ(answers, 0) << "never inside the call";
  Frames(2);
  EXPECT_EQ(answers, 0);
  Frames(5);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(answeredIn, calledIn + 2) << "the third frame after the call";
  EXPECT_TRUE(onLoop);
}

TEST_F(SdkTest, DevInitCanFailWithItsMessage) {
  DevNimbaraSDK* sdk = Dev();
  sdk->initFailure = "network down";
  std::string got;
  // Exactly one of the two callbacks may answer, so the success one fails the test.
  sdk->Init({[](const UserInfo&) { ADD_FAILURE(); }, [&](const std::string& m) { got = m; }});
  Frames(5);
  EXPECT_EQ(got, "network down");
}

TEST_F(SdkTest, ARewardedAdvertWatchedToTheEndCompletesOnce) {
  DevNimbaraSDK* sdk = Dev();
  sdk->rewardedSeconds = 2;
  int loaded = 0, complete = 0;
  bool onLoop = true;
  // The &= keeps the result false once any callback has arrived outside delivery.
  sdk->RewardedVideoAd({[&] { ++loaded; onLoop &= NimbaraSDK::delivering(); },
                        [&] { ++complete; onLoop &= NimbaraSDK::delivering(); }});
  EXPECT_EQ(sdk->openPanel(), DevNimbaraSDK::Panel::Rewarded);
  EXPECT_NE(FindButton("CloseAdvert()"), nullptr) << "the advert has its close button";
  EXPECT_EQ(loaded + complete, 0) << "nothing inside the call";
  Frames(1);
  EXPECT_EQ(loaded, 1);
  // About 1.5 s of the 2 s countdown is gone, so the reward is not due yet. The next second passes
  // the end, and two more show that it is not paid again.
  Seconds(1.5);
  EXPECT_EQ(complete, 0) << "still counting down: " << sdk->secondsLeft();
  EXPECT_GT(sdk->secondsLeft(), 0);
  Seconds(1);
  EXPECT_EQ(complete, 1);
  Seconds(2);
  EXPECT_EQ(complete, 1) << "once";
  EXPECT_EQ(sdk->openPanel(), DevNimbaraSDK::Panel::Rewarded) << "it stays up until closed";
  FindButton("CloseAdvert()")->Click();
  Frames(2);
  EXPECT_EQ(sdk->openPanel(), DevNimbaraSDK::Panel::None);
  EXPECT_EQ(FindButton("CloseAdvert()"), nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(complete, 1);
  EXPECT_TRUE(onLoop);
}

TEST_F(SdkTest, ARewardedAdvertClosedEarlyEarnsNothing) {
  DevNimbaraSDK* sdk = Dev();
  sdk->rewardedSeconds = 2;
  int loaded = 0, complete = 0;
  sdk->RewardedVideoAd({[&] { ++loaded; }, [&] { ++complete; }});
  // Closes just before the 2 s mark. The 3 s that follow would finish the countdown if closing had
  // not stopped it.
  Seconds(1.9);
  FindButton("CloseAdvert()")->Click();
  Seconds(3);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(complete, 0);
  // A second advert after it is a fresh one.
  sdk->RewardedVideoAd({[&] { ++loaded; }, [&] { ++complete; }});
  // The new advert counts its own 2 s from the start; nothing is left over from the one closed at
  // 1.9 s.
  Seconds(2.5);
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(complete, 1);
}

TEST_F(SdkTest, DevExitIsASwitchAndAsksFirst) {
  DevNimbaraSDK* sdk = Dev();
  EXPECT_FALSE(sdk->ShouldUseSDKExit());
  sdk->useSdkExit = true;
  EXPECT_TRUE(sdk->ShouldUseSDKExit());
  // Exit only opens a question. Cancelling leaves the quit flag unset, and confirming sets it
  // within the click, without waiting for a frame.
  sdk->Exit();
  Frames(1);
  ASSERT_NE(FindButton("CancelExit()"), nullptr);
  FindButton("CancelExit()")->Click();
  Frames(1);
  EXPECT_FALSE(InputSystem::quitRequested());
  sdk->Exit();
  Frames(1);
  FindButton("ConfirmExit()")->Click();
  EXPECT_TRUE(InputSystem::quitRequested());
  // The quit request is static and would still be set in later tests.
  InputSystem::ClearQuitRequest();
}

TEST_F(SdkTest, DevContactAndPrivacyOpenDialogs) {
  DevNimbaraSDK* sdk = Dev();
  std::string contact;
  // The text is delivered on the next frame, so it is still empty right after the call.
  sdk->CSContactInformationAPI({[&](const std::string& s) { contact = s; }, [] { ADD_FAILURE(); }});
  EXPECT_TRUE(contact.empty());
  Frames(1);
  EXPECT_FALSE(contact.empty());
  sdk->CSContactInformationDialog("客服信息", contact);
  Frames(1);
  EXPECT_EQ(sdk->openPanel(), DevNimbaraSDK::Panel::Dialog);
  FindButton("CloseDialog()")->Click();
  sdk->PrivacyPolicy();
  EXPECT_EQ(sdk->openPanel(), DevNimbaraSDK::Panel::Dialog);
}

TEST_F(SdkTest, TheSubstituteHasNoAdvertsNoExitAndNoContact) {
  NimbaraSDK* sdk = NimbaraSDK::Install(scene, "substitute");
  EXPECT_STREQ(sdk->kind(), "substitute");
  EXPECT_FALSE(sdk->IsAdsEnabled());
  EXPECT_FALSE(sdk->ShouldUseSDKExit());
  int init = 0, failed = 0, ads = 0;
  sdk->Init({[&](const UserInfo&) { ++init; }, [](const std::string&) {}});
  sdk->CSContactInformationAPI({[](const std::string&) { ADD_FAILURE(); }, [&] { ++failed; }});
  // Both callbacks add to the same counter, so 0 at the end proves that neither loading nor
  // completion was reported.
  sdk->RewardedVideoAd({[&] { ++ads; }, [&] { ++ads; }});
  sdk->InterstitialAd();
  sdk->BannerAd();
  EXPECT_EQ(init + failed, 0) << "answers wait for the frame loop";
  Frames(3);
  EXPECT_EQ(init, 1);
  // The contact request is answered through its failure callback, so a caller is not left waiting.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ads, 0);
  EXPECT_TRUE(scene.FindObjectsOfType<Button>().empty()) << "no panels";
}

TEST_F(SdkTest, ActionsPostedWhileDeliveringWaitForTheNextFrame) {
  DevNimbaraSDK* sdk = Dev();
  int contact = 0;
  sdk->CSContactInformationAPI({[&](const std::string&) {
                                  ++contact;
                                  // Posted from inside a delivered callback. It must go to the
                                  // next frame; if it ran in the same pass, an action that keeps
                                  // posting itself would never let the frame end.
                                  sdk->CSContactInformationAPI({[&](const std::string&) { ++contact; }, [] {}});
                                },
                                [] {}});
  Frames(1);
  EXPECT_EQ(contact, 1);
  Frames(1);
  EXPECT_EQ(contact, 2);
  EXPECT_EQ(NimbaraSDK::GetInstance(), sdk);
  // The second answer posts nothing more, so the queue has to be empty.
  EXPECT_EQ(sdk->pendingActions(), 0u);
}

TEST_F(SdkTest, WithoutAnInstallTheInstanceIsTheSubstitute) {
  // Clearing the instance does not leave callers with null: GetInstance supplies the substitute,
  // and an unknown kind passed to Install gives the same.
  NimbaraSDK::SetInstance(nullptr);
  EXPECT_STREQ(NimbaraSDK::GetInstance()->kind(), "substitute");
  EXPECT_STREQ(NimbaraSDK::Install(scene, "nonsense")->kind(), "substitute");
}

}  // namespace
}  // namespace qorm
