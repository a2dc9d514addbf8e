// Each page as the offscreen renderer draws it at 540 x 960: not blank, its main control drawn in
// the button's colour, its title drawn as text. The frames are also written as PNG files into the
// test's data folder, and into $QUILLABY_SCREENSHOT_DIR when that is set (for looking at them).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "field/PolygoneObstecal.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "flow/PlayerPrefManager.h"
#include "app/Assets.h"
#include "field/CameraScript.h"
#include "services/GoogleAdMobController.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "ui/SnakeInShop.h"
#include "ui/SnakeShopControls.h"
#include "ui/CelebrationBurst.h"
#include "ui/ResumeCountdown.h"
#include "ui/UiFixture.h"
#include "support/Screenshots.h"
#include "platform/loop/Engine.h"

namespace {

using shots::Near;
using shots::Rgb;
constexpr Rgb kGreenFace{63, 207, 115}; // the primary buttons' body

class PageScreenshotTest : public UiFixture {
  protected:
    void SetUp() override {
        renderFrames = true;
        keepField = keepFieldForShot;
        UiFixture::SetUp();
        // As the program does: the pages draw over the world.
        engine->AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
    }
    bool keepFieldForShot = false;

    eng::Renderer& R() { return *engine->GetRenderer(); }

    // Draws the frame and keeps it as a PNG named after the page.
    void Shoot(const std::string& name) {
        engine->RenderFrame();
        shots::Keep(R(), dataDir, name);
    }

    // Output pixels covered by a control, sampled on a grid of about `n` x `n` points.
    template <class F> int CountIn(const eng::GameObject* g, int n, F&& match, int* total = nullptr) {
        return shots::CountIn(R(), *g, n, match, total);
    }
    // Text is drawn white, yellow or pale blue over the game's navy: bright pixels.
    static bool Bright(Rgb p) { return p.r + p.g + p.b > 450; }

    void ExpectButtonFace(const std::string& button, eng::GameObject* root) {
        eng::UIButton* b = Button(button, root);
        ASSERT_NE(b, nullptr) << button;
        int total = 0;
        const int green = CountIn(
            b->gameObject, 12, [](Rgb p) { return Near(p, kGreenFace, 60); }, &total);
        EXPECT_GT(green, total / 3) << button << " is not drawn in the button colour";
    }
    void ExpectText(const std::string& name, eng::GameObject* root) {
        eng::GameObject* g = FindIn(root, name);
        ASSERT_NE(g, nullptr) << name;
        ASSERT_NE(g->GetComponent<eng::UIText>(), nullptr) << name;
        int total = 0;
        const int bright = CountIn(g, 24, Bright, &total);
        EXPECT_GT(bright, total / 50) << name << " draws no text";
        EXPECT_LT(bright, total * 9 / 10) << name << " is a solid block, not text";
    }
    // The page against the same frame with the interface hidden: most of the screen must change
    // somewhere (the shade, panels, controls).
    void ExpectNotBlank(int minimumPercent = 5) {
        eng::GameObject* canvas = GetScene().Find("UI Canvas");
        ASSERT_NE(canvas, nullptr);
        const eng::ScreenRect a = eng::Screen::Area();
        auto sample = [&] {
            std::vector<int> v;
            engine->RenderFrame();
            for (int y = 4; y < a.height; y += 24)
                for (int x = 4; x < a.width; x += 24) {
                    std::uint8_t r = 0, g = 0, b = 0;
                    R().ReadPixel(a.x + x, a.y + y, r, g, b);
                    v.push_back(r * 65536 + g * 256 + b);
                }
            return v;
        };
        const std::vector<int> withUi = sample();
        canvas->SetActive(false);
        const std::vector<int> without = sample();
        canvas->SetActive(true);
        engine->RenderFrame(); // the checks after this one read the page's frame
        int differ = 0;
        for (size_t i = 0; i < withUi.size(); ++i) differ += withUi[i] != without[i] ? 1 : 0;
        EXPECT_GT(differ * 100, int(withUi.size()) * minimumPercent) << "the page draws (almost) nothing";
    }
    void ReachPopup() {
        PressPlay();
        if (!GoogleAdMobController::inst->rewardedAd) GoogleAdMobController::inst->RequestAndLoadRewardedAd();
        GoogleAdMobController::inst->showRewardedAdAfterGamePlayCount = 1;
        Gpm().StartGameOver();
        for (int i = 0; i < 300 && !Shown(Hud().rewardedPopUP); ++i) Step(1);
        ASSERT_TRUE(Shown(Hud().rewardedPopUP));
        StepSeconds(1.2f); // "4"
    }
};

TEST_F(PageScreenshotTest, MainMenu) {
    Step(2);
    Shoot("menu");
    eng::GameObject* page = Menu().mainMenuPage.Get();
    ExpectNotBlank();
    ExpectButtonFace("PlayButton", page);
    ExpectText("Title", page);
    ExpectText("HighScoreText", Ui().mainMenuPage.Get());
}

TEST_F(PageScreenshotTest, PauseAndGameOver) {
    PlayerPrefManager::isRated(true); // no rate popup over the game-over page
    PressPlay();
    StepSeconds(1);
    Tap(Hud().pauseButton->GetComponent<eng::UIButton>());
    Shoot("pause");
    ExpectNotBlank();
    ExpectButtonFace("ResumeButton", Menu().pausePage.Get());
    ExpectText("Title", Menu().pausePage.Get());

    ExpectText("PauseScoreText", Menu().pausePage.Get());

    Tap("ResumeButton", Menu().pausePage.Get());
    GameData::instance->SetScoreDirectly(37);
    Gpm().InstantGameOver();
    Step(2);
    Shoot("gameover");
    eng::GameObject* page = Menu().gameOverPage.Get();
    ExpectNotBlank();
    ExpectButtonFace("PlayButton", page);
    ExpectText("Title", page);
    ExpectText("ScoreText", page);
    ExpectText("NewBestText", page); // 37 beats the fresh best of 0
}

TEST_F(PageScreenshotTest, ResumeCountsOnAPlateOverTheRun) {
    PressPlay();
    StepSeconds(1);
    Tap(Hud().pauseButton->GetComponent<eng::UIButton>());
    Tap("ResumeButton", Menu().pausePage.Get());
    StepSeconds(1.2f); // "2"
    Shoot("resume");
    ExpectText("ResumeCounterText", ResumeCountdown::instance->panel.Get());
}

TEST_F(PageScreenshotTest, ANewBestAndABoughtSkinBurstInConfetti) {
    PlayerPrefManager::isRated(true);
    PressPlay();
    GameData::instance->SetScoreDirectly(37);
    Gpm().InstantGameOver();
    StepSeconds(0.25f);
    Shoot("newbest_burst");
    ASSERT_TRUE(Menu().newBestBurst->Playing());
    int total = 0;
    CountIn(Menu().newBestBurst->pieces[1]->gameObject, 3, Bright, &total);
    EXPECT_GT(total, 0) << "a piece is on screen";
    Tap("HomeButton", Menu().gameOverPage.Get());
    PlayerPrefManager::collectedDiamond(1000);
    Menu().snakeScrollRectInMainMenu->SetNormalizedPosition(0.25f);
    Menu().OnChangeSnakeClicked(1);
    Step(1);
    Tap("BuyButton", Menu().mainMenuPage.Get());
    StepSeconds(0.2f);
    Shoot("bought_burst");
}

TEST_F(PageScreenshotTest, ContinuePopup) {
    ReachPopup();
    Shoot("continue");
    eng::GameObject* popup = Hud().rewardedPopUP.Get();
    ExpectNotBlank();
    ExpectButtonFace("WatchButton", popup);
    ExpectText("Title", popup);
    ExpectText("RewardedCounterText", popup);
}

TEST_F(PageScreenshotTest, RewardedVideo) {
    ReachPopup();
    AdNetwork().settings.videoSeconds = 5;
    for (int i = 0; i < 300 && !GoogleAdMobController::inst->rewardedAd->IsLoaded(); ++i) Step(1);
    Tap("WatchButton", Hud().rewardedPopUP.Get());
    StepSeconds(2.2f); // the third skin of five featured, "3" seconds left
    ASSERT_TRUE(AdNetwork().VideoShowing());
    Shoot("video");
    eng::GameObject* page = AdNetwork().videoPage.Get();
    ASSERT_TRUE(page && page->ActiveInHierarchy());
    // The page covers the whole game in its own colour, with its texts and skins over it.
    int total = 0;
    const int backdrop = CountIn(
        page, 24,
        [](Rgb p) {
            return Near(p, {23, 13, 51}, 30);
        },
        &total);
    EXPECT_GT(backdrop, total / 3) << "the game shows through the video page";
    ExpectText("Headline", page);
    ExpectText("VideoCountdownText", page);
    EXPECT_EQ(AdNetwork().videoCountdownText->text, "3");
    ExpectText("Label", FindIn(page, "CloseVideoButton"));
    const int skin = CountIn(FindIn(page, "FeaturedSkin"), 16, [](Rgb p) {
        return !Near(p, {23, 13, 51}, 60);
    });
    EXPECT_GT(skin, 16 * 16 / 5) << "the featured skin is drawn";
}

TEST_F(PageScreenshotTest, RatePopup) {
    PlayerPrefManager::highestScore(3);
    PressPlay();
    GameData::instance->SetScoreDirectly(8);
    Gpm().InstantGameOver();
    Step(2);
    Shoot("rate");
    eng::GameObject* popup = Menu().ratePopUp.Get();
    ASSERT_TRUE(Shown(Menu().ratePopUp));
    ExpectButtonFace("RateYesButton", popup);
    ExpectText("Title", popup);
}

TEST_F(PageScreenshotTest, SettingsAndHowToPlay) {
    Tap("SettingsButton");
    Step(1);
    Shoot("settings");
    ExpectNotBlank();
    ExpectText("Title", Ui().settingPage.Get());
    ASSERT_NE(Button("BackButton", Ui().settingPage.Get()), nullptr);
    Tap("BackButton", Ui().settingPage.Get());
    Tap("HowToPlayButton");
    Step(1);
    Shoot("howtoplay");
    ExpectNotBlank();
    ExpectText("Title", Ui().instructionPage.Get());
    ExpectText("Text", FindIn(Ui().instructionPage.Get(), "BallsRow"));
}

TEST_F(PageScreenshotTest, ShopWithALockedSkinAndItsPrice) {
    PlayerPrefManager::collectedDiamond(120);
    eng::GameObject* page = Menu().mainMenuPage.Get();
    Menu().snakeScrollRectInMainMenu->SetNormalizedPosition(0.5f);
    Menu().OnChangeSnakeClicked(2);
    Step(2);
    Shoot("shop");
    SnakeInShop* entry = page->GetComponent<SnakeShopControls>()->entries.at(2).Get();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->gameObject->ActiveInHierarchy());
    ExpectText("Text", FindIn(entry->gameObject, "Price"));
    EXPECT_EQ(entry->snakeValueText->text, "250");
    // The lock's gold body.
    const int gold = CountIn(FindIn(entry->gameObject, "Lock"), 12, [](Rgb p) {
        return Near(p, {255, 210, 63}, 90);
    });
    EXPECT_GT(gold, 12) << "no lock drawn over the skin";
    eng::UIButton* buy = Button("BuyButton", page);
    ASSERT_TRUE(buy->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(buy->interactable) << "120 of 250";
    ExpectText("Label", buy->gameObject);
    ExpectText("Text", FindIn(page, "Balance"));
    // Last: showing the menu again opens it on an owned skin.
    ExpectNotBlank();
}

TEST_F(PageScreenshotTest, CarouselSkinsFadeAtTheSidesMidScroll) {
    // Halfway between the first two skins: each is half out of the view, at either side.
    Menu().snakeScrollRectInMainMenu->SetNormalizedPosition(0.125f);
    Step(1);
    Shoot("carousel");
    eng::GameObject* view = Menu().snakeScrollRectInMainMenu->gameObject;
    const eng::UIFrame f = eng::UIRect::FrameOf(*view);
    // Along the middle row: the skins' bright greens, bright inside, gone at the view's edges.
    auto brightAt = [&](float fraction) {
        std::uint8_t r = 0, g = 0, b = 0;
        const eng::ScreenRect a = eng::Screen::Area();
        int bright = 0;
        for (int dy = -20; dy <= 20; dy += 4) {
            R().ReadPixel(a.x + int(f.x + f.width * fraction),
                          a.y + a.height - 1 - int(f.y + f.height * 0.5f) + dy, r, g, b);
            bright = std::max(bright, int(r) + int(g) + int(b));
        }
        return bright;
    };
    const int inside = std::max(brightAt(0.2f), brightAt(0.8f));
    const int edge = std::max(brightAt(0.01f), brightAt(0.99f));
    EXPECT_GT(inside, 300) << "the skins are drawn";
    EXPECT_LT(edge, inside / 2) << "cut hard at the view's sides";
}

TEST_F(PageScreenshotTest, SettingsSwitchShowsTheSavedFlag) {
    Tap("SettingsButton");
    Step(1);
    auto* switchFace = FindIn(Ui().settingPage.Get(), "Face");
    ASSERT_NE(switchFace, nullptr);
    auto green = [](Rgb p) { return Near(p, kGreenFace, 60); };
    engine->RenderFrame();
    EXPECT_GT(CountIn(switchFace, 12, green), 30) << "the on face";
    ExpectText("Value", FindIn(Ui().settingPage.Get(), "SteeringRow"));
    PlayerPrefManager::notification(false);
    Ui().ChangePage(Ui().mainMenuPage);
    Ui().ChangePage(Ui().settingPage);
    Step(1);
    Shoot("settings_off");
    EXPECT_LT(CountIn(switchFace, 12, green), 5) << "the off face is not green";
}

TEST_F(PageScreenshotTest, TheHudFiguresReadOverABlockRowPassingUnderThem) {
    PressPlay();
    GameData::instance->SetScoreDirectly(14);
    Step(1);
    eng::GameObject* score = FindIn(Ui().gamePlayPage.Get(), "ScoreText");
    ASSERT_NE(score, nullptr);
    auto brightInScore = [&] {
        engine->RenderFrame();
        return CountIn(score, 40, Bright);
    };
    const int alone = brightInScore();
    ASSERT_GT(alone, 0);

    // Two numbered blocks right under the score, as a row scrolling down the screen puts them.
    const eng::UIFrame f = eng::UIRect::FrameOf(*score);
    const eng::Vec3 under = eng::Camera::Main()->ScreenToWorldPoint({f.Center().x, f.Center().y, 0});
    std::vector<eng::GameObject*> blocks;
    for (float dx : {-0.8f, 0.8f}) {
        eng::GameObject* b = Lay(ObjType::polygonObstecal, 0);
        b->GetComponent<PolygoneObstecal>()->number = 3;
        blocks.push_back(b);
        b->SetPosition({under.x + dx, under.y, 0});
    }
    Step(1);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const eng::Vec3 now = eng::Camera::Main()->ScreenToWorldPoint({f.Center().x, f.Center().y, 0});
        blocks[i]->SetPosition({now.x + (i == 0 ? -0.8f : 0.8f), now.y, 0});
    }
    const int overRow = brightInScore();
    Shoot("hud_over_row");
    // The blocks' own numbers must not show through: the bright pixels there are the score's.
    EXPECT_LT(std::abs(overRow - alone), alone / 5 + 2) << "the row reads into the score";
}

TEST_F(PageScreenshotTest, TheBackgroundIsSeamlessOnThePagesAfterARun) {
    PlayerPrefManager::isRated(true);
    PressPlay();
    // A run that got far: the camera follows the head up, away from the home tile.
    Snake::instance->gameObject->SetPosition({0, 37.3f, 0});
    Step(3);
    ASSERT_GT(eng::Camera::Main()->gameObject->Position().y, 20.0f);
    Gpm().InstantGameOver();
    Step(2);
    ASSERT_TRUE(Shown(Menu().gameOverPage));
    Shoot("gameover_after_run");

    // The world alone: the tiles' side rail runs down the left edge on every row of the screen.
    eng::GameObject* canvas = GetScene().Find("UI Canvas");
    canvas->SetActive(false);
    engine->RenderFrame();
    const eng::ScreenRect a = eng::Screen::Area();
    const Rgb rail{0x22, 0x2c, 0x57};
    int railRows = 0;
    for (int y = 0; y < a.height; ++y) {
        std::uint8_t r = 0, g = 0, b = 0;
        R().ReadPixel(a.x + a.width / 200 + 1, a.y + y, r, g, b);
        railRows += Near(Rgb{r, g, b}, rail, 30) ? 1 : 0;
    }
    canvas->SetActive(true);
    EXPECT_GT(railRows, a.height * 97 / 100) << "a band of the screen has no background pattern";
}

TEST_F(PageScreenshotTest, TheEffectsOfARunAreDrawnOverTheField) {
    PressPlay();
    Lay(ObjType::magnet, 1.2f);
    ASSERT_TRUE(StepUntil([&] { return GetScene().Find("MagnetEffect") != nullptr; }, 120));
    Lay(ObjType::bomb, 1.2f);
    ASSERT_TRUE(StepUntil([&] { return GetScene().Find("BombEffect") != nullptr; }, 120));
    Lay(ObjType::increaser, 1.2f);
    const int length = SnakeManager::instance->currentRealSnakeNodes;
    ASSERT_TRUE(StepUntil([&] { return SnakeManager::instance->currentRealSnakeNodes > length; }, 120));
    Step(6);
    Shoot("effects");
    ExpectNotBlank(1); // the HUD keeps the field in view
    EXPECT_NE(GetScene().Find("TextOnModel"), nullptr) << "the +N floats";
}

class HudScreenshotTest : public PageScreenshotTest {
  protected:
    void SetUp() override {
        keepFieldForShot = true;
        PageScreenshotTest::SetUp();
    }
};

TEST_F(HudScreenshotTest, RunPayingABlockWithABarRunning) {
    PressPlay();
    // A power-up's bar as its effect runs it: taken full with the effect's icon, then set every frame
    // to the share of its time left.
    const int slot = Hud().AddToProgressBar(Assets::Sprite("sprites/powerups/magnet.svg", 1, 1));
    ASSERT_EQ(slot, 0);
    const int lifeFrames = 600;
    int frame = 0;
    // The head climbs into the field's first blocks and pays one.
    bool paying = false;
    for (; frame < lifeFrames - 10 && !paying; ++frame) {
        Hud().SetProgressBar(slot, 1 - float(frame) / float(lifeFrames));
        Step(1);
        paying = CameraScript::instance->isStopped && !Gpm().isGameOver;
    }
    ASSERT_TRUE(paying) << "the run never paid a block while the bar ran";
    Step(4);
    Shoot("hud");
    eng::GameObject* hud = Ui().gamePlayPage.Get();
    ExpectNotBlank(1); // a HUD keeps the field in view
    ExpectText("ScoreText", hud);
    const float left = Hud().progressBarImage[0]->fillAmount;
    EXPECT_GT(left, 0.05f);
    EXPECT_LT(left, 0.95f);
    int total = 0;
    const int filled = CountIn(
        Hud().progressBarImage[0]->gameObject, 16, [](Rgb p) { return Near(p, kGreenFace, 90); }, &total);
    EXPECT_GT(filled, int(float(total) * left * 0.4f)) << "the bar's fill is not drawn";
    EXPECT_LT(filled, int(float(total) * (left + 0.15f))) << "a bar partly spent is drawn full";
}

} // namespace
