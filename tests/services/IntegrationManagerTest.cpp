// The services facade in the real scene: one instance, its three subscriptions for as long as it
// lives, the rating link, and the two ways of giving up a continue offer.
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Platform.h"
#include "services/IntegrationManager.h"
#include "ui/UiFixture.h"

namespace {

class IntegrationManagerTest : public UiFixture {
  protected:
    IntegrationManager& Facade() { return *IntegrationManager::instance; }
    // Sums the listeners of three GamePlayManager events. The total takes in whoever else listens
    // to them, so tests compare two readings and never expect a fixed number.
    static size_t Subscribers() {
        return GamePlayManager::onPlayModeEvent.SubscriberCount() +
               GamePlayManager::onGameOverEvent.SubscriberCount() +
               GamePlayManager::continueGameWithNewLifeEvent.SubscriberCount();
    }
};

TEST_F(IntegrationManagerTest, TheFirstCopyWinsAndALaterOneRemovesOnlyItsBehaviour) {
    IntegrationManager* first = IntegrationManager::instance;
    ASSERT_NE(first, nullptr);
    eng::GameObject* other = GetScene().CreateObject("Another facade");
    // Held as a Ref because the component is destroyed while the test still looks at it: the Ref
    // then reads as false, where a raw pointer would dangle.
    eng::Ref<IntegrationManager> second = other->AddComponent<IntegrationManager>();
    // Read once the copy exists but before any frame has run. A copy that subscribed in the coming
    // frames, or dropped subscriptions it already held, would shift the total and fail the last
    // check.
    const size_t before = Subscribers();
    Step(2);
    EXPECT_EQ(IntegrationManager::instance, first);
    EXPECT_FALSE(second) << "the copy removed its behaviour";
    EXPECT_TRUE(eng::Ref<eng::GameObject>(other)) << "and left its object";
    EXPECT_EQ(Subscribers(), before) << "the removed copy never subscribed";
}

TEST_F(IntegrationManagerTest, ItsThreeSubscriptionsGoWithIt) {
    const size_t with = Subscribers();
    eng::Destroy(Facade().gameObject);
    // The destruction is given a frame to take effect before the instance and the counts are read.
    Step(1);
    EXPECT_EQ(IntegrationManager::instance, nullptr);
    EXPECT_EQ(Subscribers(), with - 3);
}

TEST_F(IntegrationManagerTest, RatingSavesTheFlagAndOpensTheStorePageEachTime) {
    const std::string url = "https://store.example.com/store/apps/details?id=com.quillaby.game";
    const std::string opened = "open url (headless, not opened): " + url;
    Facade().OnRateButtonClick();
    // The second press comes with the rated flag already saved, and the link must still open:
    // hence two log lines below.
    Facade().OnRateButtonClick();
    EXPECT_TRUE(PlayerPrefManager::isRated());
    EXPECT_EQ(eng::Platform::LastOpenedURL(), url);
    EXPECT_EQ(CountLogged(opened), 2);
    EXPECT_EQ(Facade().bundleId, config.services.store.bundleId);
}

TEST_F(IntegrationManagerTest, ShowInterstitialGivesUpTheOfferAndEndsTheRun) {
    PressPlay();
    Gpm().StartGameOver();
    // Guards the test: the game over has to arm the offer first, or finding it false afterwards
    // would prove nothing.
    ASSERT_TRUE(Gpm().canBeRewarded);
    Facade().ShowInterstitial();
    EXPECT_FALSE(Gpm().canBeRewarded);
    EXPECT_TRUE(Gpm().isGameOver);
    // The run counts as over at once, but the page is looked for only after a frame.
    Step(1);
    EXPECT_TRUE(Shown(Menu().gameOverPage));
}

TEST_F(IntegrationManagerTest, ShowRewardedAdOnlyGivesUpTheOffer) {
    PressPlay();
    Gpm().StartGameOver();
    Facade().ShowRewardedAd();
    EXPECT_FALSE(Gpm().canBeRewarded);
    // No frame is stepped before this check, unlike in the test above: giving up the offer must
    // not itself bring up the page.
    EXPECT_FALSE(Shown(Menu().gameOverPage)) << "the game-over sequence goes on by itself";
}

TEST_F(IntegrationManagerTest, TheOperationsWithoutEffectChangeNothing) {
    PressPlay();
    // The flag and the URL are compared with what they were before the calls, so the test does not
    // depend on what start-up left in them.
    const bool rated = PlayerPrefManager::isRated();
    const std::string url = eng::Platform::LastOpenedURL();
    Facade().ResetVaslues();
    Facade().OnContinue();
    Facade().OnGameOver();
    Facade().SheduleNotification();
    Facade().CancelAllNotification();
    Facade().ShareOnFacebook();
    Facade().ShowLeaderBoard();
    Facade().SubmitScoreToLeaderBoard();
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_FALSE(Gpm().isGameOver);
    EXPECT_EQ(PlayerPrefManager::isRated(), rated);
    EXPECT_EQ(eng::Platform::LastOpenedURL(), url);
}

} // namespace
