// The services' screens as the offscreen renderer draws them at 540 x 960: the leaderboard page
// with the player's own row marked, the sign-in page, and the reminder banner over the menu. The
// frames are written as PNG files into the test's data folder, and into $QUILLABY_SCREENSHOT_DIR
// when that is set (for looking at them).
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "services/LeaderboardHandler.h"
#include "platform/loop/Engine.h"
#include "services/ServicesFixture.h"
#include "support/Screenshots.h"

namespace {

using shots::Near;
using shots::Rgb;

class ServicesScreenshotTest : public ServicesFixture {
  protected:
    void SetUp() override {
        renderFrames = true;
        ServicesFixture::SetUp();
        engine->AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
    }
    void Relaunch(int64_t at, bool screens) {
        ServicesFixture::Relaunch(at, screens);
        engine->AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
    }

    eng::Renderer& R() { return *engine->GetRenderer(); }
    void Shoot(const std::string& name) {
        engine->RenderFrame();
        shots::Keep(R(), dataDir, name);
    }
    // The share of a control's pixels (sampled on an n x n grid) that match.
    template <class F> float ShareIn(const std::string& name, F&& match, int n = 12) {
        eng::GameObject* g = FindIn(ServicesCanvas(), name);
        EXPECT_NE(g, nullptr) << name;
        if (!g) return 0;
        int all = 0;
        const int hits = shots::CountIn(R(), *g, n, match, &all);
        return all ? float(hits) / float(all) : 0;
    }
    static bool Bright(Rgb p) { return p.r + p.g + p.b > 450; }
};

constexpr Rgb kOwnRow{242, 194, 51};
constexpr Rgb kRow{41, 48, 87};

TEST_F(ServicesScreenshotTest, TheLeaderboardPageMarksThePlayersOwnRow) {
    Games().showScreens = true;
    const char* names[] = {"Comet", "Fern", "Pebble", "Quill"};
    const int scores[] = {412, 268, 150, 97};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Games().SignInAs(names[i]));
        Games().ReportScore(scores[i], Board(), nullptr);
    }
    ASSERT_TRUE(Games().SignInAs("Fern"));
    Step(1);
    LeaderboardHandler::inst->ShowLeaderBoard();
    Step(1);
    ASSERT_TRUE(Screens().LeaderboardShown());
    Shoot("leaderboard_page");
    EXPECT_GT(ShareIn("Row1", [](Rgb p) { return Near(p, kOwnRow, 60); }), 0.5f) << "Fern's row is marked";
    EXPECT_GT(ShareIn("Row0", [](Rgb p) { return Near(p, kRow, 40); }), 0.5f) << "the others are not";
    EXPECT_LT(ShareIn("Row0", [](Rgb p) { return Near(p, kOwnRow, 60); }), 0.05f);
    EXPECT_GT(ShareIn("Title", Bright, 24), 0.03f) << "the title is drawn";
}

// A player ranked below the top ten sees the ten, a gap and their own rank with its neighbours:
// thirteen rows, all above the page's buttons and none on another, and the card clear of the HUD.
TEST_F(ServicesScreenshotTest, AFullBoardWithThePlayersRankBelowItFitsTheCard) {
    std::vector<eng::DesktopScreens::LeaderboardRow> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({i, "Player " + std::to_string(i), 1000 - i * 10, false, false});
    for (int rank : {41, 42, 43})
        rows.push_back({rank, "Near " + std::to_string(rank), 500 - rank, rank == 42, false});
    eng::DesktopScreens::LeaderboardView view;
    view.tabs = {"All time", "This week"};
    view.footnote = "Every score here was proven by replaying its run";
    Screens().ShowLeaderboard("LEADERBOARD", rows, "Near 42", nullptr, view);
    Step(1);
    Shoot("leaderboard_full");
    const float buttonsTop = eng::UIRect::FrameOf(*FindIn(ServicesCanvas(), "CloseButton")).y +
                             eng::UIRect::FrameOf(*FindIn(ServicesCanvas(), "CloseButton")).height;
    float above = eng::UIRect::FrameOf(*FindIn(ServicesCanvas(), "Tab0")).y;
    for (size_t i = 0; i < rows.size(); ++i) {
        const eng::UIFrame f = eng::UIRect::FrameOf(*FindIn(ServicesCanvas(), "Row" + std::to_string(i)));
        EXPECT_LE(f.y + f.height, above) << "row " << i << " overlaps the one above it";
        EXPECT_GT(f.y, buttonsTop) << "row " << i << " is on the buttons";
        above = f.y;
    }
    EXPECT_GT(ShareIn("Row11", [](Rgb p) { return Near(p, kOwnRow, 60); }), 0.4f)
        << "the player's row is marked";
    const eng::UIFrame card = eng::UIRect::FrameOf(*FindIn(ServicesCanvas(), "Card"));
    EXPECT_LT(card.y + card.height, float(eng::Screen::Area().height) * 0.9f)
        << "the card is clear of the HUD";
}

TEST_F(ServicesScreenshotTest, TheSignInPageCoversTheMenu) {
    Relaunch(now + 60, true);
    ASSERT_TRUE(Screens().SignInShown());
    Shoot("sign_in_page");
    EXPECT_GT(ShareIn("SignInButton", [](Rgb p) { return Near(p, {42, 157, 92}, 60); }), 0.5f);
    EXPECT_GT(ShareIn("Name", Bright, 24), 0.03f) << "the name is drawn";
}

TEST_F(ServicesScreenshotTest, TheReminderBannerShowsOverTheMenu) {
    Relaunch(kFirstLaunch + 86400 + 30, false);
    ASSERT_TRUE(Screens().BannerShown());
    Shoot("reminder_banner");
    EXPECT_GT(ShareIn("NotificationBanner", [](Rgb p) { return Near(p, {26, 31, 61}, 40); }), 0.4f);
    EXPECT_GT(ShareIn("Text", Bright, 24), 0.03f) << "the reminder's text is drawn";
}

// Over the HUD's plates a banner or a note must read as its own card: a light edge rings it, and a
// shadow falls under it, whatever lies beneath.
TEST_F(ServicesScreenshotTest, TheBannerAndTheShareNoteStandOnAPlateOverTheHud) {
    struct Case {
        const char* name;
        const char* body;
        std::function<void()> show;
    };
    const std::vector<Case> cases = {
        {"share_note", "Backdrop", [this] { Screens().ShowToast("Link copied to the clipboard"); }},
        {"banner", "NotificationBanner", [this] { Screens().ShowBanner("Quillaby", "Ready For Quillaby."); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        Step(1);
        Shoot(c.name);
        eng::GameObject* body = FindIn(ServicesCanvas(), c.body);
        ASSERT_NE(body, nullptr);
        const eng::UIFrame f = eng::UIRect::FrameOf(*body);
        const eng::ScreenRect a = eng::Screen::Area();
        auto at = [&](float x, float y) {
            std::uint8_t r = 0, g = 0, b = 0;
            R().ReadPixel(a.x + int(x), a.y + a.height - 1 - int(y), r, g, b);
            return Rgb{r, g, b};
        };
        const float midY = f.y + f.height / 2, midX = f.x + f.width / 2;
        for (const Rgb edge : {at(f.x - 1.5f, midY), at(f.x + f.width + 1.5f, midY)})
            EXPECT_TRUE(Near(edge, {140, 153, 219}, 40)) << edge.r << "," << edge.g << "," << edge.b;
        const Rgb shadow = at(midX, f.y - 7);
        body->Parent()->SetActive(false);
        engine->RenderFrame();
        const Rgb bare = at(midX, f.y - 7);
        body->Parent()->SetActive(true);
        EXPECT_LT(shadow.r + shadow.g + shadow.b, (bare.r + bare.g + bare.b) * 6 / 10 + 10)
            << "a shadow under it";
    }
}

} // namespace
