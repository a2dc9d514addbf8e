// The skin carousel's snap on the real scene: the scroll view's real position and velocity, fingers
// (the mouse's finger 0 and a touch device's) through the input layer, the menu saving the choice.
#include <cmath>
#include <string>

#include "flow/PlayerPrefManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "support/EngineFixture.h"
#include "ui/ScrollSnap.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"

namespace {

class ScrollSnapTest : public UiFixture {
  protected:
    eng::UIScrollView& View() { return *Menu().snakeScrollRectInMainMenu; }
    ScrollSnap& Snap() { return *View().gameObject->GetComponent<ScrollSnap>(); }
    float X() { return View().NormalizedPosition() * 4; } // the position in skins

    // Frames until neither the glide nor the view moves any more (at most five seconds).
    void Settle() {
        for (int i = 0; i < 300 && (!Snap().canScroll || Snap().tempBool || View().Velocity().x != 0); ++i)
            Step(1);
        Step(1);
    }
    // The carousel at rest on a whole skin, selected and saved.
    void ExpectRestingOn(int skin) {
        EXPECT_NEAR(X(), float(skin), 1e-3f);
        EXPECT_EQ(Snap().currentScrollingElement, skin);
        EXPECT_EQ(Menu().currentScrollingSnake, skin);
        EXPECT_EQ(PlayerPrefManager::currentSnake(), skin);
    }
    // A finger on the carousel's centre, moved dx pixels a frame for `frames` frames; lifted unless
    // told to stay.
    void Swipe(int finger, float dxPerFrame, int frames, bool lift = true) {
        eng::Vec2 at = CentreOf(View().gameObject);
        eng::Input::SetFinger(finger, true, at);
        Step(1);
        for (int i = 0; i < frames; ++i) {
            at.x += dxPerFrame;
            eng::Input::SetFinger(finger, true, at);
            Step(1);
        }
        _at = at;
        if (lift) Lift(finger);
    }
    void Lift(int finger) {
        eng::Input::SetFinger(finger, false, _at);
        Step(1);
    }
    eng::Vec2 _at;
};

struct FlingCase {
    const char* name;
    float x;    // where the fast carousel is, in skins
    float vx;   // content velocity, reference pixels a second (negative: towards later skins)
    int target; // the skin it will snap to, chosen in that first frame
};
void PrintTo(const FlingCase& c, std::ostream* os) { *os << c.name; }

class FlingTest : public ScrollSnapTest, public ::testing::WithParamInterface<FlingCase> {};

TEST_P(FlingTest, TheTargetFollowsTheDirectionAndTheFifthOfAGapRule) {
    const FlingCase c = GetParam();
    View().SetNormalizedPosition(c.x / 4);
    View().SetVelocity({c.vx, 0});
    Step(1);
    EXPECT_EQ(Snap().currentSnakeToStop, float(c.target));
    EXPECT_TRUE(Snap().tempBool || !Snap().canScroll) << "a snap is pending or under way";
    // However it ends, it rests exactly on the skin it snapped to, selected and saved.
    Settle();
    const float rest = Snap().currentSnakeToStop;
    EXPECT_EQ(rest, std::round(rest));
    ExpectRestingOn(int(rest));
}

INSTANTIATE_TEST_SUITE_P(Flings, FlingTest,
                         ::testing::Values(FlingCase{"LaterPastAFifth", 1.3f, -600, 2},
                                           FlingCase{"LaterWithinAFifth", 1.15f, -600, 1},
                                           FlingCase{"EarlierWithinAFifth", 2.85f, 600, 3},
                                           FlingCase{"EarlierPastAFifth", 2.7f, 600, 2}),
                         CaseName());

TEST_F(ScrollSnapTest, AFastSwipeWithTheMouseOrATouchEndsOnTheNextSkin) {
    for (int finger : {0, 3}) {
        SCOPED_TRACE(finger == 0 ? "mouse" : "touch");
        const int from = Menu().currentScrollingSnake;
        // 24 output pixels a frame is 48 reference pixels: 2880 a second, half a skin in all.
        Swipe(finger, -24, 7);
        EXPECT_FALSE(Snap().isDragging);
        Settle();
        ExpectRestingOn(from + 1);
    }
    Swipe(0, 24, 7);
    Settle();
    ExpectRestingOn(1); // and back towards the first
}

TEST_F(ScrollSnapTest, ASlowDragSetsNoTargetAndStartsNoGlide) {
    // 0.4 output pixels a frame: 48 reference pixels a second, never above 50.
    Swipe(0, -0.4f, 60);
    const float x = X();
    EXPECT_GT(x, 0.0f) << "the drag moved the carousel";
    EXPECT_FALSE(Snap().tempBool);
    EXPECT_EQ(Snap().currentSnakeToStop, 0);
    Step(30);
    EXPECT_TRUE(Snap().canScroll) << "no glide";
    EXPECT_FLOAT_EQ(X(), x) << "it stays where the finger left it";
}

TEST_F(ScrollSnapTest, AHeldFingerMakesNoGlideUntilItLifts) {
    Swipe(0, -24, 5, false);
    ASSERT_TRUE(Snap().isDragging);
    ASSERT_TRUE(Snap().tempBool) << "the move was fast";
    for (int i = 0; i < 60; ++i) {
        eng::Input::SetFinger(0, true, _at);
        Step(1);
        ASSERT_TRUE(Snap().canScroll) << "a glide started under a held finger, frame " << i;
    }
    Lift(0);
    EXPECT_FALSE(Snap().canScroll) << "the glide starts in the first frame after the release";
    Settle();
    ExpectRestingOn(1); // held past a fifth of the gap, it goes on to the next skin
}

TEST_F(ScrollSnapTest, NextAndPreviousStepWithoutGuardsAndTheMenuClampsTheSkin) {
    View().SetNormalizedPosition(1);
    Menu().OnChangeSnakeClicked(4);
    Snap().OnChangeSnakeClicked(4);
    Snap().OnNext();
    EXPECT_FALSE(Snap().canScroll);
    // The step aims past the last skin; the carousel, which stops at its ends, stays there.
    Step(6);
    EXPECT_NEAR(View().NormalizedPosition(), 1.0f, 1e-4f);
    Settle();
    EXPECT_EQ(Menu().currentScrollingSnake, 4) << "clamped to the last skin";
    EXPECT_EQ(Snap().currentScrollingElement, 4);

    View().SetNormalizedPosition(0.5f);
    Snap().OnChangeSnakeClicked(2);
    Snap().OnPrevious();
    int frames = 0;
    while (!Snap().canScroll && frames < 60) {
        Step(1);
        ++frames;
    }
    EXPECT_GE(frames, 11);
    EXPECT_LE(frames, 14) << "0.2 s";
    Settle();
    ExpectRestingOn(1);
}

// A carousel of one skin, the smallest scene that shows it: nothing to snap to and nothing divided
// by the zero steps between first and last.
class OneSkinCarouselTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        eng::Canvas* canvas = eng::UIBuilder::AddCanvas(GetScene(), "Canvas");
        view = eng::UIBuilder::AddScrollView(canvas->gameObject, "Carousel",
                                             eng::UILayout::At({0.5f, 0.5f}, {}, {640, 520}), 640);
        eng::UIImage* skin = eng::UIBuilder::AddImage(view->content->gameObject, "Skin0", nullptr,
                                                      eng::UILayout::At({0, 0.5f}, {320, 0}, {380, 380}));
        menu = GetScene().CreateObject("Menu")->AddComponent<MainMenu>();
        menu->snakeInMainMenu = {skin};
        menu->snakeScrollRectInMainMenu = view;
        menu->snakeScrollRect = view;
        snap = view->gameObject->AddComponent<ScrollSnap>();
        snap->scrollRect = view;
        snap->scrollingElementsInScrollView = {skin};
        Step(1);
    }
    eng::UIScrollView* view = nullptr;
    MainMenu* menu = nullptr;
    ScrollSnap* snap = nullptr;
};

TEST_F(OneSkinCarouselTest, AFlingLeavesTheOnlySkinSelectedAndThePositionFinite) {
    ASSERT_EQ(snap->totalScrollingElement, 0);
    view->SetVelocity({-3000, 0});
    for (int i = 0; i < 30; ++i) {
        Step(1);
        ASSERT_TRUE(std::isfinite(view->NormalizedPosition()));
        ASSERT_TRUE(std::isfinite(snap->currentSnakeToStop));
        ASSERT_TRUE(snap->canScroll) << "no glide towards 0 / 0";
    }
    snap->OnNext(); // no steps to take
    Step(20);
    EXPECT_TRUE(std::isfinite(view->NormalizedPosition()));
    EXPECT_EQ(menu->currentScrollingSnake, 0);
    EXPECT_EQ(PlayerPrefManager::currentSnake(), 0);
}

} // namespace
