// The skin shop on the real scene and store: which entries show, buying through the Buy control,
// a purchase interrupted by a killed process, the chosen skin across Home and a relaunch, skins not
// owned kept out of play, and the diamonds a run earns.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/PlayControl.h"
#include "field/Spawner.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Log.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "snake/Snake.h"
#include "ui/SnakeInShop.h"
#include "ui/CelebrationBurst.h"
#include "ui/SnakeShopControls.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"
#include "platform/loop/Engine.h"

namespace {

// These tests put the save into a known state, bring the carousel to rest on a skin, and check
// that the shop entries, the Play and Buy controls, the stored keys and the head's sprite agree.
// RestOn stands in for a finished snap, ReshowMenu makes the page look at the save again, and
// Relaunch rebuilds the engine on the same data folder so that only what was stored carries over.
// The accessors look their objects up at each call, which lets them be used again after a
// relaunch; a reference kept from before it would dangle.
class ShopTest : public UiFixture {
  protected:
    SnakeShopControls& Shop() { return *Menu().mainMenuPage->GetComponent<SnakeShopControls>(); }
    // Meant for skins 1 to 4. The list is indexed by skin and its place 0 is empty, so Entry(0)
    // must not be used.
    SnakeInShop& Entry(int skin) { return *Shop().entries.at(size_t(skin)); }
    eng::GameObject* MainSub() { return Menu().mainMenuPage.Get(); }
    // The menu page hidden and shown again, as a trip to the settings and back does.
    void ReshowMenu() {
        Ui().ChangePage(Ui().settingPage);
        Step(1);
        Ui().ChangePage(Ui().mainMenuPage);
        Step(1);
    }
    // The carousel brought to rest on a skin, as a finished snap leaves it.
    void RestOn(int skin) {
        // Five skins have four gaps between them, so skin 2 sits at 2 / 4 = 0.5. The position is
        // set and the menu is told of the skin as well, which selects and saves it even when it is
        // not owned.
        Menu().snakeScrollRectInMainMenu->SetNormalizedPosition(float(skin) / 4);
        Menu().OnChangeSnakeClicked(skin);
        Step(1);
    }
    // Gives an empty string when there is no snake, renderer or sprite, so a search for a head
    // name fails the check instead of crashing.
    std::string HeadSprite() {
        const auto* sr = Snake::instance ? Snake::instance->_spriteRenderer.Get() : nullptr;
        return sr && sr->sprite ? sr->sprite->name : "";
    }
    // The engine and scene torn down and built again on the same data folder: a relaunch.
    void Relaunch() {
        // The old engine goes first, so it is gone before the new one opens the same data folder.
        engine.reset();
        eng::EngineConfig ec;
        ec.headless = true;
        ec.render = renderFrames;
        ec.dataDir = dataDir;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        BuildGameScene(GetScene(), config);
        Step(1);
        // The rebuilt scene is left without a spawner. The earning tests, which need one, do not
        // relaunch.
        if (Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
        Step(1);
    }
};

// `bought` is in order of purchase, while `hidden` is only searched, so its order has no meaning.
struct OwnershipCase {
    const char* name;
    std::vector<int> bought;
    std::vector<int> hidden; // entries hidden afterwards, of skins 1 to 4
};
void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

class OwnershipTest : public ShopTest, public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(OwnershipTest, AnEntryShowsExactlyWhileItsSkinIsNotOwned) {
    const OwnershipCase& c = GetParam();
    EXPECT_FALSE(Shop().entries[0]) << "skin 0 is never for sale";
    // This records the purchase straight in the list, without Buy or a price, so it is the next
    // showing of the page that has to bring the entries in line.
    for (int skin : c.bought) PlayerPrefManager::instance->SetSnakeBought(skin);
    ReshowMenu();
    for (int skin = 1; skin <= 4; ++skin) {
        const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), skin) != c.hidden.end();
        EXPECT_EQ(Entry(skin).gameObject->ActiveSelf(), !hidden) << "skin " << skin;
        // A price of 0 marks an entry as sold. With skin 3 bought, entry 3 is hidden at price 0
        // while 1, 2 and 4 still show a price.
        EXPECT_EQ(Entry(skin).snakeValue == 0, hidden) << "skin " << skin;
        EXPECT_EQ(PlayerPrefManager::IsSnakeOwned(skin), hidden) << "skin " << skin;
    }
    EXPECT_TRUE(PlayerPrefManager::IsSnakeOwned(0));
}

INSTANTIATE_TEST_SUITE_P(Lists, OwnershipTest,
                         ::testing::Values(OwnershipCase{"NothingBought", {}, {}},
                                           OwnershipCase{"Skin3Bought", {3}, {3}},
                                           OwnershipCase{"TwoBought", {4, 1}, {1, 4}}),
                         CaseName());

TEST_F(ShopTest, PricesComeFromTheDesignerSettingsAndShowOnTheLocks) {
    for (int skin = 1; skin <= 4; ++skin) {
        // The designer's price list starts at skin 1, so skin 1 reads element 0.
        EXPECT_EQ(Entry(skin).snakeValue, config.shop.snakeValue[size_t(skin - 1)]);
        EXPECT_EQ(Entry(skin).snakeValueText->text, std::to_string(Entry(skin).snakeValue));
    }
}

struct BuyCase {
    const char* name;
    int balance;
    bool bought;
};
void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class BuyTest : public ShopTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyTest, TheBuyControlSpendsTheBalanceWhenItCoversThePrice) {
    const BuyCase c = GetParam();
    // The balances of 250 and 249 mean "exact" and "one short" only at this price, so a changed
    // price stops the test here.
    ASSERT_EQ(Entry(2).snakeValue, 250);
    PlayerPrefManager::collectedDiamond(c.balance);
    RestOn(2);
    eng::UIButton* buy = Button("BuyButton", MainSub());
    ASSERT_TRUE(buy->gameObject->ActiveInHierarchy()) << "Buy in Play's place";
    EXPECT_FALSE(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy());
    EXPECT_EQ(buy->Label()->text, "BUY 250");
    EXPECT_EQ(buy->interactable, c.bought) << "dimmed while the balance is short";
    // In the short case this taps a dimmed control, and the checks below then show that nothing
    // was spent, recorded or logged.
    Tap(buy);

    EXPECT_EQ(Shop().boughtBurst->Playing(), c.bought) << "a purchase is celebrated";
    // The exact case goes from 250 to 0, and the short one keeps its 249.
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), c.bought ? 0 : c.balance);
    EXPECT_EQ(PlayerPrefManager::boughtSnakeIndex(), c.bought ? 1 : 0);
    EXPECT_EQ(PlayerPrefManager::IsSnakeOwned(2), c.bought);
    EXPECT_EQ(Entry(2).gameObject->ActiveSelf(), !c.bought);
    EXPECT_EQ(Logged("In buy......"), c.bought);
    EXPECT_EQ(Logged("After buy......"), c.bought);
    EXPECT_EQ(Logged("After set value......0 gameObject.....Shop2"), c.bought);
    EXPECT_EQ(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy(), c.bought);
    EXPECT_EQ(PlayerPrefManager::currentSnake(), 2) << "buying neither selects nor deselects";
    // Directly too: the same answer.
    EXPECT_FALSE(Entry(2).Buy()) << "bought already, or still short";
}

INSTANTIATE_TEST_SUITE_P(Balances, BuyTest,
                         ::testing::Values(BuyCase{"Exact", 250, true}, BuyCase{"OneShort", 249, false}),
                         CaseName());

TEST_F(ShopTest, ASkinAlreadyOwnedIsNotBoughtAgain) {
    const int price = Entry(1).snakeValue;
    PlayerPrefManager::collectedDiamond(1000);
    ASSERT_TRUE(Entry(1).Buy());
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 1000 - price);
    // An entry whose price the scene restored (say, a rebuilt page) still refuses.
    Entry(1).snakeValue = price;
    // With the price put back and 1000 - price still in hand, the refusal has to come from the
    // skin being owned, not from a price of 0 or a short balance.
    EXPECT_FALSE(Entry(1).Buy());
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 1000 - price);
    EXPECT_EQ(PlayerPrefManager::boughtSnakeIndex(), 1);
    // The list counts from 0: the one purchase is in slot 0, and slot 1 still reads 0.
    EXPECT_EQ(PlayerPrefManager::instance->BoughtSnake(1), 0) << "no second entry";
    EXPECT_FALSE(Entry(1).gameObject->ActiveSelf());
}

// A killed process leaves the purchase whole or not at all: never the skin without its price, nor
// the price without the skin.
TEST_F(ShopTest, APurchaseInterruptedByAKillLeavesNeitherWrite) {
    struct Case {
        const char* name;
        const char* killAt; // the log line in whose writing the process dies; empty: after Buy
        bool saved;
    };
    // The first two cases die at log lines written during Buy, the third after Buy has returned.
    // If an expected line never came, the child would run on to the kill after Buy, and the stored
    // values would show it.
    const Case cases[] = {{"BeforeTheList", "in set snake bought.....", false},
                          {"AfterBothWritesBeforeTheCommit", "After buy......", false},
                          {"AfterBuyReturned", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case has its own folder. The inner block closes this store before the fork, so
            // the child does not inherit an open connection to it.
            auto store = eng::SettingsStore::Open(dataDir + "/" + c.name);
            store->SetInt("diamond", 300);
        }
        // The child gets a copy of the whole scene, so it can call Buy on the real entry without
        // changing the parent's.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child's own connection to its own folder: nothing shared with the parent's.
            auto store = eng::SettingsStore::Open(dataDir + "/" + c.name);
            // From here the child's game code saves to the case's own store, not to the one its
            // copy of the engine had opened.
            eng::SettingsStore::SetCurrent(store.get());
            const std::string killAt = c.killAt;
            // The listener runs while the line is being logged, so the process dies at that point
            // inside Buy. SIGKILL cannot be caught, so no destructor or exit handler gets to
            // finish the write.
            eng::Log::SetListener([killAt](eng::LogLevel, const std::string& line) {
                if (!killAt.empty() && line == killAt) kill(getpid(), SIGKILL);
            });
            // Fixes the price so that the stored 300 covers it and a completed purchase leaves 50.
            Entry(3).snakeValue = 250;
            Entry(3).Buy();
            // Also kills the child once Buy has returned, so a saved purchase must be in the store
            // by then and not wait for a normal shutdown.
            kill(getpid(), SIGKILL);
            _exit(100);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed";
        // The store is opened afresh, as the next launch would do, so what is read is what
        // survived the kill.
        auto store = eng::SettingsStore::Open(dataDir + "/" + c.name);
        // Balance, count and first slot must agree: 50, 1 and 3 for a whole purchase, or 300, 0
        // and 0 for none.
        EXPECT_EQ(store->GetInt("diamond"), c.saved ? 50 : 300);
        EXPECT_EQ(store->GetInt("boughtSnakeIndex"), c.saved ? 1 : 0);
        EXPECT_EQ(store->GetInt("boughtSnake0"), c.saved ? 3 : 0);
    }
}

TEST_F(ShopTest, TheChosenSkinSurvivesHomeAndARelaunch) {
    PlayerPrefManager::instance->SetSnakeBought(2);
    Tap("NextButton", MainSub());
    // A glide takes about 0.2 s, so 0.4 s lets the first step end before the second tap.
    StepSeconds(0.4f);
    Tap("NextButton", MainSub());
    StepSeconds(0.4f);
    ASSERT_EQ(PlayerPrefManager::currentSnake(), 2);

    PressPlay();
    EXPECT_NE(HeadSprite().find("head2"), std::string::npos) << HeadSprite();
    Tap(Hud().pauseButton->GetComponent<eng::UIButton>());
    Tap("HomeButton", Menu().pausePage.Get());
    Step(2);
    EXPECT_EQ(Menu().currentScrollingSnake, 2) << "Home keeps the choice";
    // Skin 2 of five rests at 2 / 4 = 0.5.
    EXPECT_NEAR(Menu().snakeScrollRectInMainMenu->NormalizedPosition(), 0.5f, 1e-4f) << "and shows it";
    EXPECT_EQ(PlayerPrefManager::currentSnake(), 2);

    Relaunch();
    EXPECT_EQ(Menu().currentScrollingSnake, 2) << "a relaunch opens on the saved skin";
    EXPECT_NEAR(Menu().snakeScrollRectInMainMenu->NormalizedPosition(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Menu().snakeInMainMenu[2]->color.a, 1.0f);
    PressPlay();
    EXPECT_NE(HeadSprite().find("head2"), std::string::npos) << HeadSprite();
}

TEST_F(ShopTest, ASkinNotOwnedNeverGoesIntoPlay) {
    // Resting on skin 3 also saves it as the current skin, so the run started below begins from a
    // save that names a locked skin.
    RestOn(3);
    EXPECT_FALSE(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(Button("BuyButton", MainSub())->interactable) << "balance 0";
    Tap(Button("BuyButton", MainSub()));
    EXPECT_FALSE(Gpm().isGameStart) << "nothing starts a run from here";
    // A run started another way (tools, a damaged save) still wears an owned skin.
    Gpm().isGameOver = false;
    // Starts the run directly, past the hidden Play button, so the owned-skin rule has to hold
    // here too and not only in the menu.
    Gpm().StartPlayModeEvent();
    EXPECT_NE(HeadSprite().find("head0"), std::string::npos) << HeadSprite();
}

TEST_F(ShopTest, ADamagedSaveNamingASkinNotOwnedOpensOnSkin0AndPlaysIt) {
    // Both keys go straight into the store, past PlayerPrefManager. No list slot is written, so
    // the huge count stands for no real purchase, and the start must still end with skin 0.
    engine->Store().SetInt("currentSnake", 3);
    engine->Store().SetInt("boughtSnakeIndex", 2000000000); // damaged: a count far past the list
    Relaunch();
    EXPECT_EQ(Menu().currentScrollingSnake, 0);
    EXPECT_TRUE(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(Button("BuyButton", MainSub())->gameObject->ActiveInHierarchy());
    Gpm().isGameOver = false;
    Gpm().StartPlayModeEvent(); // a run started without the menu
    EXPECT_NE(HeadSprite().find("head0"), std::string::npos) << HeadSprite();
}

// One saved state and the skin a start must open on. `bought` is in order of purchase, and its
// last element counts as the newest.
struct OpeningCase {
    const char* name;
    std::vector<int> bought;
    int saved;     // "currentSnake"
    int lastOwned; // "lastOwnedSnake"; -1 leaves it unwritten
    int opensAt;
};
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class OpeningTest : public ShopTest, public ::testing::WithParamInterface<OpeningCase> {};

// Browsing saves every skin shown; whatever the save says, a start opens on PLAY.
TEST_P(OpeningTest, TheMenuOpensOnAnOwnedSkinWithPlay) {
    const OpeningCase& c = GetParam();
    for (int skin : c.bought) PlayerPrefManager::instance->SetSnakeBought(skin);
    engine->Store().SetInt("currentSnake", c.saved);
    // Every start writes the key (skin 0 is owned); a save from an earlier version has none.
    if (c.lastOwned >= 0)
        engine->Store().SetInt("lastOwnedSnake", c.lastOwned);
    else
        engine->Store().DeleteKey("lastOwnedSnake");
    // The opening skin is chosen at start, so the edited keys take effect through a relaunch.
    Relaunch();
    EXPECT_EQ(Menu().currentScrollingSnake, c.opensAt);
    // The correction is written back, so the save names the skin shown and no longer the locked
    // one.
    EXPECT_EQ(PlayerPrefManager::currentSnake(), c.opensAt);
    EXPECT_NEAR(Menu().snakeScrollRectInMainMenu->NormalizedPosition(), float(c.opensAt) / 4, 1e-4f);
    EXPECT_TRUE(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(Button("BuyButton", MainSub())->gameObject->ActiveInHierarchy());
    PressPlay();
    EXPECT_NE(HeadSprite().find("head" + std::to_string(c.opensAt)), std::string::npos) << HeadSprite();
}

// Together the cases fix the order of choice: the saved skin if owned, then the last owned choice
// if still owned, then the newest purchase, then skin 0. With 1 and 3 bought and 4 saved, a last
// choice of 1 opens on 1, and without that key the newest purchase opens, which is 3.
INSTANTIATE_TEST_SUITE_P(Saves, OpeningTest,
                         ::testing::Values(OpeningCase{"SavedAndOwned", {2}, 2, 2, 2},
                                           OpeningCase{"BrowsedPastTheLastOwnedChoice", {1, 3}, 4, 1, 1},
                                           OpeningCase{
                                               "NoLastChoiceKeptTakesTheNewestPurchase", {1, 3}, 4, -1, 3},
                                           OpeningCase{"NothingBought", {}, 3, -1, 0},
                                           OpeningCase{"LastChoiceNoLongerOwned", {}, 2, 4, 0},
                                           OpeningCase{"PastTheLastSkin", {4}, 99, -1, 4}),
                         CaseName());

TEST_F(ShopTest, BrowsingToASkinNotOwnedThenLeavingComesBackToTheLastOwnedOne) {
    PlayerPrefManager::instance->SetSnakeBought(1);
    // Resting on an owned skin makes it the choice to come back to, which browsing on to skin 3
    // must not replace.
    RestOn(1);
    RestOn(3); // browsing on: saved, though not owned
    ASSERT_EQ(PlayerPrefManager::currentSnake(), 3);
    ASSERT_TRUE(Button("BuyButton", MainSub())->gameObject->ActiveInHierarchy());
    ReshowMenu(); // to the settings and back
    EXPECT_EQ(Menu().currentScrollingSnake, 1);
    EXPECT_NEAR(Menu().snakeScrollRectInMainMenu->NormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_TRUE(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(Button("BuyButton", MainSub())->gameObject->ActiveInHierarchy());
}

TEST_F(ShopTest, ASkinJustBoughtIsWhereTheMenuOpensAfterBrowsingOn) {
    PlayerPrefManager::collectedDiamond(1000);
    RestOn(2);
    Tap(Button("BuyButton", MainSub()));
    ASSERT_TRUE(PlayerPrefManager::IsSnakeOwned(2));
    // Saves skin 4 as current, so the relaunch has to pass over it and find the purchase again.
    RestOn(4); // not owned
    Relaunch();
    EXPECT_EQ(Menu().currentScrollingSnake, 2);
    EXPECT_TRUE(Button("PlayButton", MainSub())->gameObject->ActiveInHierarchy());
}

TEST_F(ShopTest, ThePlayToolStepsBackToAnOwnedSkinWhenTheCarouselRestsOnALockedOne) {
    PlayerPrefManager::instance->SetSnakeBought(1);
    RestOn(3);
    ::PressPlay(*engine);
    // Waits at most 240 frames, four seconds at 60 a second. From skin 3 the tool has to pass skin
    // 2, which is not owned either, before it reaches skin 1.
    for (int i = 0; i < 240 && !Gpm().isGameStart; ++i) Step(1);
    ASSERT_TRUE(Gpm().isGameStart);
    EXPECT_EQ(PlayerPrefManager::currentSnake(), 1) << "the first owned skin on the way back";
    EXPECT_NE(HeadSprite().find("head1"), std::string::npos) << HeadSprite();
}

class EarningTest : public ShopTest {
  protected:
    void SetUp() override {
        // Set before the base set-up so that it counts there. These runs need the spawner, whose
        // screen count decides the pay.
        keepField = true;
        ShopTest::SetUp();
    }
    // The autopilot plays one run to its end (at most three minutes of play).
    void PlayOneRun() {
        auto* pilot = GetScene().CreateObject("Pilot")->AddComponent<Autopilot>();
        pilot->pressPlay = [this] { ::PressPlay(*engine); };
        // The hook holds a plain pointer to the pilot, so it has to be cleared before the pilot is
        // destroyed, as is done below; a frame run in between would otherwise drive a dead object.
        engine->onBeforeFrame = [pilot] { pilot->Drive(); };
        for (int i = 0; i < 60 * 5 && !Gpm().isGameStart; ++i) Step(1);
        ASSERT_TRUE(Gpm().isGameStart);
        // Stops at the game over page or after 60 * 180 = 10800 frames. The last check of this
        // method tells the two apart.
        for (int i = 0; i < 60 * 180 && !Shown(Menu().gameOverPage); ++i) Step(1);
        engine->onBeforeFrame = {};
        eng::Destroy(pilot->gameObject);
        Step(1);
        ASSERT_TRUE(Shown(Menu().gameOverPage));
    }
};

TEST_F(EarningTest, ARunPaysItsScreensOnceAndTheGameOverPageShowsIt) {
    PlayerPrefManager::isRated(true);
    // Starting from 7 and not 0 shows that the pay is added to the balance and does not replace
    // it.
    PlayerPrefManager::collectedDiamond(7);
    PlayOneRun();
    const int screens = Spawner::instance->currengtMovingScreen;
    ASSERT_GT(screens, 1) << "the run reached a second screen";
    // The first screen pays nothing: a run that reached screen 4 earns three times the rate.
    const int earned = config.gameData.diamondsPerScreen * std::max(screens - 1, 0);
    EXPECT_EQ(GameData::instance->lastRunDiamonds, earned);
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 7 + earned);
    EXPECT_EQ(Menu().runDiamondText->text, "+" + std::to_string(earned));
    // The next Play's clean-up game over pays nothing more.
    Tap("PlayButton", Menu().gameOverPage.Get());
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 7 + earned);
    // Ends the run just begun, before it has reached a second screen, so the balance has to stay
    // as it was.
    Gpm().InstantGameOver();
    Step(1);
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 7 + earned) << "an empty run earns nothing";
}

class NoEarningTest : public EarningTest {
  protected:
    // Overrides the scene's settings with a rate of 0 and leaves the rest of the earning set-up
    // alone.
    void Configure(SceneConfig& c) override { c.gameData.diamondsPerScreen = 0; }
};

TEST_F(NoEarningTest, ARateOfZeroPaysNothing) {
    PlayerPrefManager::isRated(true);
    PlayOneRun();
    // Shows that there were screens to pay for, so the 0 below comes from the rate and not from a
    // short run.
    ASSERT_GT(Spawner::instance->currengtMovingScreen, 1) << "the run reached a second screen";
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 0);
    EXPECT_EQ(Menu().runDiamondText->text, "+0");
}

} // namespace
