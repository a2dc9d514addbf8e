// The saved progress: keys, defaults, flag encoding and the bought-skin list, on the real store.
#include "flow/PlayerPrefManager.h"
#include "platform/store/SettingsStore.h"
#include "support/GameFixture.h"
#include "platform/loop/Engine.h"

namespace {

using PlayerPrefManagerTest = GameFixture;

// Nothing has been saved yet, so these values are the getters' own fallbacks: sound and music at
// 1.0, notifications on, not rated.
TEST_F(PlayerPrefManagerTest, FreshInstallDefaults) {
    EXPECT_EQ(PlayerPrefManager::highestScore(), 0);
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 0);
    EXPECT_EQ(PlayerPrefManager::currentSnake(), 0);
    EXPECT_EQ(PlayerPrefManager::soundStatus(), 1.0f);
    EXPECT_EQ(PlayerPrefManager::musicStatus(), 1.0f);
    EXPECT_TRUE(PlayerPrefManager::notification());
    EXPECT_FALSE(PlayerPrefManager::isRated());
    EXPECT_EQ(PlayerPrefManager::boughtSnakeIndex(), 0);
    // An unwritten slot reads 0, just like a stored skin 0, so only boughtSnakeIndex tells whether
    // a slot is really in use.
    EXPECT_EQ(PlayerPrefManager::instance->BoughtSnake(0), 0);
}

TEST_F(PlayerPrefManagerTest, FlagsReadTrueOnlyForOne) {
    auto& store = engine->Store();
    const struct {
        int stored;
        bool reads;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (auto c : cases) {
        // Written straight to the store, because the bool setters could not produce 2 or -1. Both
        // must read false, although a plain int to bool conversion would make them true.
        store.SetInt("notification", c.stored);
        store.SetInt("isRated", c.stored);
        EXPECT_EQ(PlayerPrefManager::notification(), c.reads) << c.stored;
        EXPECT_EQ(PlayerPrefManager::isRated(), c.reads) << c.stored;
    }
    PlayerPrefManager::notification(false);
    // The fallback 7 is neither flag value, so a key that was never written cannot pass for a
    // stored 0.
    EXPECT_EQ(store.GetInt("notification", 7), 0);
    PlayerPrefManager::isRated(true);
    EXPECT_EQ(store.GetInt("isRated", 7), 1);
}

TEST_F(PlayerPrefManagerTest, BoughtSkinListAppendsInOrder) {
    auto& prefs = *PlayerPrefManager::instance;
    // Each call fills the slot numbered by the current count and leaves the count one higher: 4
    // goes to boughtSnake0, 2 to boughtSnake1, 7 to boughtSnake2, and the count ends at 3.
    for (int skin : {4, 2, 7}) prefs.SetSnakeBought(skin);
    auto& store = engine->Store();
    EXPECT_EQ(store.GetInt("boughtSnake0", -1), 4);
    EXPECT_EQ(store.GetInt("boughtSnake1", -1), 2);
    EXPECT_EQ(store.GetInt("boughtSnake2", -1), 7);
    EXPECT_EQ(store.GetInt("boughtSnakeIndex", -1), 3);
    EXPECT_EQ(prefs.BoughtSnake(3), 0);
    EXPECT_EQ(CountLogged("in set snake bought....."), 3);
}

TEST_F(PlayerPrefManagerTest, ValuesSurviveARestart) {
    PlayerPrefManager::highestScore(42);
    PlayerPrefManager::soundStatus(0.25f);
    PlayerPrefManager::instance->SetSnakeBought(3);
    // The engine goes first, so the checks read through a newly opened store and not through the
    // one that took the writes.
    engine.reset();
    auto store = eng::SettingsStore::Open(dataDir);
    EXPECT_EQ(store->GetInt("highestScore", 0), 42);
    EXPECT_FLOAT_EQ(store->GetFloat("soundStatus", 1), 0.25f);
    EXPECT_EQ(store->GetInt("boughtSnake0", 0), 3);
    EXPECT_EQ(store->GetInt("boughtSnakeIndex", 0), 1);
}

// A second copy of the game on the same data folder: its best is never replaced by a lower one, while
// the other values are last-writer-wins.
TEST_F(PlayerPrefManagerTest, TheBestNeverGoesDownWhateverAnotherGameSaved) {
    auto other = eng::SettingsStore::Open(dataDir);
    ASSERT_TRUE(other->Persistent());
    PlayerPrefManager::highestScore(40);
    other->SetInt("highestScore", 1296); // the other game's run, after this one read the store
    other->SetInt("diamond", 5);
    // 309 beats this game's own 40 but not the 1296 now in the file, so the write must compare
    // with the file and not with what this game last saw.
    PlayerPrefManager::highestScore(309);
    // Diamonds have no such floor: the later 7 simply replaces the other game's 5.
    PlayerPrefManager::collectedDiamond(7);
    EXPECT_EQ(PlayerPrefManager::highestScore(), 1296) << "this game sees the higher best";
    PlayerPrefManager::highestScore(1300);
    EXPECT_EQ(PlayerPrefManager::highestScore(), 1300);
    other.reset();
    engine.reset();
    auto store = eng::SettingsStore::Open(dataDir);
    EXPECT_EQ(store->GetInt("highestScore", 0), 1300);
    EXPECT_EQ(store->GetInt("diamond", 0), 7);
    // A stored best of another type counts as none.
    store->SetString("highestScore", "lots");
    // The call returns the value held afterwards. The text gives no number to compare with, so 3
    // is stored and returned.
    EXPECT_EQ(store->SetIntAtLeast("highestScore", 3), 3);
    EXPECT_EQ(store->GetInt("highestScore", 0), 3);
}

} // namespace
