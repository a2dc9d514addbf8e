// Two copies of the game on one data folder: the second copy is the same game code run against a
// second connection to the same file (the store the game uses is switched to it), so each purchase
// and earning goes through the real rules and real SQLite.
#include <functional>
#include <memory>

#include "flow/GameData.h"
#include "flow/PlayerPrefManager.h"
#include "platform/store/SettingsStore.h"
#include "support/GameFixture.h"

namespace {

class SharedSaveTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        other = eng::SettingsStore::Open(dataDir);
        ASSERT_TRUE(other->Persistent());
    }
    void TearDown() override {
        other.reset();
        GameFixture::TearDown();
    }
    // Runs fn as the other copy of the game; then lets this copy's frames run for as long as the store
    // takes to look at the file again.
    void AsOther(const std::function<void()>& fn) {
        eng::SettingsStore* mine = eng::SettingsStore::Current();
        eng::SettingsStore::SetCurrent(other.get());
        fn();
        eng::SettingsStore::SetCurrent(mine);
        StepSeconds(float(eng::SettingsStore::kLookSeconds) + 1.0f / 60);
    }
    std::unique_ptr<eng::SettingsStore> other;
};

using Purchase = PlayerPrefManager::Purchase;

TEST_F(SharedSaveTest, PurchasesAndEarningsOfBothCopiesAllCount) {
    PlayerPrefManager::collectedDiamond(1000);
    AsOther([] { EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 1000); });
    Purchase outcome{};
    struct Step {
        const char* what;
        bool other;
        std::function<void()> act;
        int balance;      // seen by both copies afterwards
        Purchase outcome; // Bought for steps that buy nothing
    };
    auto buy = [&](int skin, int price) {
        return [&outcome, skin, price] { outcome = PlayerPrefManager::BuySnake(skin, price); };
    };
    const Step steps[] = {
        {"this copy buys skin 1", false, buy(1, 150), 850, Purchase::Bought},
        {"the other buys skin 2", true, buy(2, 250), 600, Purchase::Bought},
        {"this copy's run pays", false, [] { GameData::instance->DiamondChange(40); }, 640, Purchase::Bought},
        {"the other buys skin 1 again", true, buy(1, 150), 640, Purchase::AlreadyOwned},
        {"the other's run pays", true, [] { PlayerPrefManager::AddDiamonds(25); }, 665, Purchase::Bought},
        {"this copy cannot afford skin 4", false, buy(4, 700), 665, Purchase::TooFewDiamonds},
        {"the other buys skin 3", true, buy(3, 450), 215, Purchase::Bought},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        outcome = Purchase::Bought;
        if (s.other)
            AsOther(s.act);
        else
            s.act();
        EXPECT_EQ(outcome, s.outcome);
        EXPECT_EQ(PlayerPrefManager::collectedDiamond(), s.balance);
        AsOther([&] { EXPECT_EQ(PlayerPrefManager::collectedDiamond(), s.balance); });
    }
    for (int skin : {1, 2, 3}) {
        EXPECT_TRUE(PlayerPrefManager::IsSnakeOwned(skin)) << skin;
        AsOther([&] { EXPECT_TRUE(PlayerPrefManager::IsSnakeOwned(skin)) << skin; });
    }
    EXPECT_FALSE(PlayerPrefManager::IsSnakeOwned(4));
    auto& store = Store();
    EXPECT_EQ(store.GetInt("boughtSnakeIndex"), 3) << "each skin listed once";
    EXPECT_EQ(store.GetInt("boughtSnake0") + store.GetInt("boughtSnake1") + store.GetInt("boughtSnake2"), 6);
}

// The other copy's best is kept and its settings are last-writer-wins.
TEST_F(SharedSaveTest, TheBestIsTheHigherAndSettingsTheLastWritten) {
    PlayerPrefManager::highestScore(500);
    AsOther([] {
        PlayerPrefManager::highestScore(300);
        PlayerPrefManager::musicStatus(0.25f);
    });
    EXPECT_EQ(PlayerPrefManager::highestScore(), 500);
    EXPECT_FLOAT_EQ(PlayerPrefManager::musicStatus(), 0.25f);
    PlayerPrefManager::musicStatus(0.75f);
    AsOther([] { EXPECT_FLOAT_EQ(PlayerPrefManager::musicStatus(), 0.75f); });
}

} // namespace
