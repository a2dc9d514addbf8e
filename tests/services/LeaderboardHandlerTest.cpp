// The leaderboard handler on the desktop game-services client: the start-up sign-in requests, the
// report at every game over, the leaderboard control, and the client's pages and stored scores.
#include "flow/PlayerPrefManager.h"
#include "services/IntegrationManager.h"
#include "services/LeaderboardHandler.h"
#include "services/ServicesFixture.h"
#include "platform/input/TextEntry.h"
#include "support/CaseNames.h"

namespace {

class LeaderboardHandlerTest : public ServicesFixture {
  protected:
    LeaderboardHandler& Handler() { return *LeaderboardHandler::inst; }
    // Tap looks for a control under the root it is given. The sign-in and leaderboard pages hang
    // on the services canvas, while the control that opens them belongs to the main menu.
    void TapService(const std::string& name) { Tap(name, ServicesCanvas()); }
    void TapLeaderboardControl() { Tap("LeaderboardButton", Menu().mainMenuPage.Get()); }
};

TEST_F(LeaderboardHandlerTest, StartUpAsksInteractivelyFirstThenSilentlyAndLogsBothAnswers) {
    // Headless: no page can be shown, so the interactive request fails like the silent one.
    EXPECT_EQ(Games().SignInRequests(), (std::vector<bool>{false, true}));
    // Two requests fail but only one announces itself with this line, so the counts differ: one
    // announcement, two answers.
    EXPECT_EQ(CountLogged("SignIn.."), 1);
    EXPECT_EQ(CountLogged(" Sign-in failed..."), 2);
    EXPECT_FALSE(Handler().Authenticated());
    EXPECT_EQ(LeaderboardHandler::leaderboardID, GPGSIds::leaderboard_high_score__quillaby);
    EXPECT_EQ(GPGSIds::leaderboard_high_score__quillaby, config.services.gameServices.leaderboardId);
}

TEST_F(LeaderboardHandlerTest, ARememberedPlayerIsSignedInByBothStartUpRequestsWithoutAPage) {
    ASSERT_TRUE(Games().SignInAs("Fern"));
    // The same relaunch shows the sign-in page when nobody is remembered, as the first-start test
    // below relies on. Its absence here is therefore due to the remembered player.
    Relaunch(now + 60, true);
    EXPECT_EQ(Games().SignInRequests(), (std::vector<bool>{false, true}));
    EXPECT_EQ(CountLogged(" Signed in!"), 2);
    EXPECT_FALSE(Screens().SignInShown());
    EXPECT_EQ(Games().PlayerName(), "Fern");
}

TEST_F(LeaderboardHandlerTest, AReportWhileSignedOutFails) {
    PlayRunScoring(12);
    EXPECT_TRUE(Logged("Score Update Failed"));
    EXPECT_FALSE(Logged("Score Updated Distance: 12"));
    // -1 stands for no score on the board, which keeps it apart from a real score of 0.
    EXPECT_EQ(Games().BestOf("Player", Board()), -1);
}

TEST_F(LeaderboardHandlerTest, ANewBestIsPostedAtTheGameOverThatMadeItAndALowerRunPostsTheBest) {
    ASSERT_TRUE(Games().SignInAs("Pebble"));
    PlayRunScoring(37);
    EXPECT_EQ(PlayerPrefManager::highestScore(), 37);
    EXPECT_TRUE(Logged("Score Updated Distance: 37")) << "posted with the game over that made it";
    EXPECT_EQ(Games().BestOf("Pebble", Board()), 37);

    // The next run must log the very same text, 37 again. Without clearing, the first run's line
    // would satisfy the check.
    logLines.clear();
    PlayRunScoring(20);
    EXPECT_TRUE(Logged("Score Updated Distance: 37")) << "the best as recorded, not the run's 20";
    EXPECT_EQ(Games().BestOf("Pebble", Board()), 37);
}

TEST_F(LeaderboardHandlerTest, SignInWhileSignedInSignsOut) {
    ASSERT_TRUE(Games().SignInAs("Comet"));
    // SignIn works as a toggle: called while signed in, it signs the player out. Whatever only
    // wants a player signed in has to check Authenticated first.
    Handler().SignIn();
    EXPECT_TRUE(Logged("Not Athenticate.."));
    EXPECT_FALSE(Handler().Authenticated());
}

TEST_F(LeaderboardHandlerTest, TheLeaderboardControlSignsInWhileSignedOutAndNeverSignsOut) {
    Relaunch(now + 60, true);
    ASSERT_TRUE(Screens().SignInShown()) << "a first start asks who is playing";
    TapService("CancelButton");
    Step(1);
    EXPECT_TRUE(Logged(" Sign-in failed..."));

    // Start-up has already logged the same sign-in line, so the log is emptied to tie the next one
    // to the tap.
    logLines.clear();
    TapLeaderboardControl();
    EXPECT_TRUE(Logged("SignIn.."));
    EXPECT_TRUE(Screens().SignInShown()) << "signed out, the control offers a sign-in";
    EXPECT_FALSE(Screens().LeaderboardShown());

    TapService("NextNameButton");
    // Read before the tap that signs in, because that tap closes the page the name is selected on.
    const std::string chosen = Screens().SelectedName();
    TapService("SignInButton");
    Step(1);
    EXPECT_TRUE(Logged(" Signed in!"));
    EXPECT_EQ(Games().PlayerName(), chosen);
    EXPECT_FALSE(Screens().LeaderboardShown()) << "the screen is not opened after the sign-in";

    logLines.clear();
    TapLeaderboardControl();
    EXPECT_TRUE(Screens().LeaderboardShown());
    EXPECT_TRUE(Handler().Authenticated()) << "the control never signs a player out";
    EXPECT_FALSE(Logged("Not Athenticate.."));
    TapService("CloseButton");
    EXPECT_FALSE(Screens().LeaderboardShown());
}

// The twelve leaders score 1000 down to 890 in steps of 10, so Otter's 100 ranks 13th and Slow's 5
// comes 14th. The own row is added after the top kListed rows, which is why the list is one longer
// and ends with Otter rather than Slow.
TEST_F(LeaderboardHandlerTest, TheLeaderboardListsTheTopScoresWithThePlayersOwnRowMarked) {
    // Lets the client show its pages in this headless session; the leaderboard could not open
    // otherwise.
    Games().showScreens = true;
    // Twelve players ahead of "Otter", one behind.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(Games().SignInAs("P" + std::to_string(i)));
        Games().ReportScore(1000 - i * 10, Board(), nullptr);
    }
    ASSERT_TRUE(Games().SignInAs("Slow"));
    Games().ReportScore(5, Board(), nullptr);
    ASSERT_TRUE(Games().SignInAs("Otter"));
    Games().ReportScore(100, Board(), nullptr);
    Games().ReportScore(50, Board(), nullptr); // lower: the best stays
    Step(1);
    EXPECT_EQ(Games().BestOf("Otter", Board()), 100);

    Handler().ShowLeaderBoard();
    ASSERT_TRUE(Screens().LeaderboardShown());
    const auto& rows = Screens().ShownRows();
    ASSERT_EQ(rows.size(), size_t(eng::DesktopGameServices::kListed + 1));
    EXPECT_EQ(rows.front().name, "P0");
    EXPECT_EQ(rows.front().score, 1000);
    EXPECT_FALSE(rows.front().own);
    EXPECT_EQ(rows.back().name, "Otter");
    EXPECT_EQ(rows.back().rank, 13);
    EXPECT_TRUE(rows.back().own);
}

TEST_F(LeaderboardHandlerTest, ThePlayerAndTheScoresOutliveTheSession) {
    ASSERT_TRUE(Games().SignInAs("Maple"));
    PlayRunScoring(44);
    Relaunch(now + 3600);
    EXPECT_EQ(Games().PlayerName(), "Maple") << "remembered: signed in again at start-up";
    EXPECT_EQ(Games().BestOf("Maple", Board()), 44);
    // Reached through inst afresh, since the relaunch has replaced the scene and any handler
    // pointer taken before it.
    LeaderboardHandler::inst->SignOut();
    Relaunch(now + 7200);
    EXPECT_FALSE(LeaderboardHandler::inst->Authenticated()) << "signed out stays signed out";
}

TEST_F(LeaderboardHandlerTest, TheFacadeRoutesItsLeaderboardOperationsToTheHandler) {
    ASSERT_TRUE(Games().SignInAs("Juniper"));
    Games().showScreens = true;
    IntegrationManager::instance->ShowLeaderBoard();
    EXPECT_TRUE(Screens().LeaderboardShown());
    logLines.clear();
    IntegrationManager::instance->SubmitScoreToLeaderBoard();
    Step(1);
    // No run has been played, so the best on record is 0, and that is still submitted and
    // accepted.
    EXPECT_TRUE(Logged("Score Updated Distance: 0"));
}

// Typing a name on the sign-in page, as the window's text input delivers it between frames.
struct TypedName {
    const char* name;
    std::vector<std::string> typed; // one entry per frame; "\b" is a backspace, "\n" is Return
    std::string signedInAs;         // empty: the page stays open
};
// Gives googletest a readable name for a failing case; it would otherwise dump the struct's bytes.
void PrintTo(const TypedName& c, std::ostream* os) { *os << c.name; }

// The page offers "Player", so six backspaces empty the field and eight check that surplus ones do
// no harm. The first key decides what becomes of the offered name: a letter replaces it whole,
// while a backspace edits it, so "\b" then "s" turns "Player" into "Playe" and then "Playes". The
// limit of sixteen cuts the alphabet after "p".
const TypedName kTypedNames[] = {
    {"ANewName", {"\b\b\b\b\b\b", "Zed", "\n"}, "Zed"},
    {"BackspacesMendATypo", {"\b\b\b\b\b\b", "Zex", "\b", "d\n"}, "Zed"},
    {"LettersOfAnyScript", {"\b\b\b\b\b\b", "J\xc3\xbcrgen \xc3\x98", "\n"}, "J\xc3\xbcrgen \xc3\x98"},
    {"WhatNoNameHoldsIsLeftOut", {"\b\b\b\b\b\b", "a/b;c<d>", "\n"}, "abcd"},
    {"SixteenCharactersAtMost", {"\b\b\b\b\b\b", "abcdefghijklmnopqrstuvwxyz", "\n"}, "abcdefghijklmnop"},
    {"SpacesAroundAreTrimmed", {"\b\b\b\b\b\b", "  Ivy  ", "\n"}, "Ivy"},
    {"NothingTypedKeepsThePage", {"\b\b\b\b\b\b\b\b", "\n"}, ""},
    {"TheOfferedNameAsItIs", {"\n"}, "Player"},
    {"TypingReplacesTheOfferedName", {"Zed", "\n"}, "Zed"},
    {"ABackspaceEditsTheOfferedName", {"\b", "s\n"}, "Playes"},
};

class SignInTyping : public ServicesFixture, public ::testing::WithParamInterface<TypedName> {};

TEST_P(SignInTyping, SignsInWithTheTypedName) {
    const TypedName& c = GetParam();
    Relaunch(now + 60, true);
    ASSERT_TRUE(Screens().SignInShown());
    ASSERT_TRUE(eng::TextEntry::Active()) << "the page takes the keyboard";
    for (const std::string& frame : c.typed) {
        std::string text;
        for (char ch : frame) {
            if (ch == '\b') {
                // Pending letters are handed over before the control key, keeping the order typed.
                // In "d\n" the "d" must arrive before Submit, or "Ze" would be signed in. The text
                // may be empty here, and an empty Type must not count as typing: otherwise it
                // would wipe the offered name before the backspace edits it.
                eng::TextEntry::Type(text);
                text.clear();
                eng::TextEntry::Backspace();
            } else if (ch == '\n') {
                eng::TextEntry::Type(text);
                text.clear();
                eng::TextEntry::Submit();
            } else {
                // Gathers bytes, not characters. Letters of several UTF-8 bytes stay whole because
                // neither control code can occur inside one, so Type never receives half a letter.
                text += ch;
            }
        }
        eng::TextEntry::Type(text);
        // One frame for each entry, so the page takes in one batch of input before the next
        // arrives.
        Step(1);
    }
    // One more frame for the answer to a sign-in submitted in the last entry.
    Step(1);
    if (c.signedInAs.empty()) {
        EXPECT_TRUE(Screens().SignInShown());
        // An empty name means nobody is signed in: submitting an empty field neither closes the
        // page nor falls back on the offered name.
        EXPECT_EQ(Games().PlayerName(), "");
    } else {
        EXPECT_FALSE(Screens().SignInShown());
        EXPECT_FALSE(eng::TextEntry::Active()) << "the keyboard is the game's again";
        EXPECT_EQ(Games().PlayerName(), c.signedInAs);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, SignInTyping, ::testing::ValuesIn(kTypedNames), CaseName());

} // namespace
