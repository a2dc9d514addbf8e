// Layout against the reference resolution at several window sizes, and what the canvases draw
// (offscreen renderer, read back pixel by pixel).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "support/UIFixture.h"

using namespace eng;

namespace {

// Flat red sprites, one square and one twice as wide as high, so a sampled pixel is either plainly
// red or plainly not and the proportions alone tell the two apart.
const std::string kRedSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                               R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
const std::string kRedWide = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                             R"(<rect width="20" height="10" fill="#ff0000"/></svg>)";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Reads the rendered output back and reduces it to simple questions: is this pixel red, how many
// pixels are lit and where is their average. Positions count from the top left here, whereas
// layout frames and fingers count from the bottom left, so a y value has to be flipped when it is
// carried from one to the other.
class UIDrawFixture : public UIFixture {
  protected:
    void Render() { engine->RenderFrame(); }
    // Output pixels, top-left origin.
    Rgb Pixel(int x, int y) {
        std::uint8_t r = 0, g = 0, b = 0;
        // A failed read is reported with its position but does not stop the test.
        EXPECT_TRUE(engine->GetRenderer()->ReadPixel(x, y, r, g, b)) << x << ", " << y;
        return {r, g, b};
    }
    bool Red(int x, int y) {
        const Rgb p = Pixel(x, y);
        // The margins allow for small colour differences at edges, yet reject a half transparent
        // red, which comes out near 130.
        return p.r > 200 && p.g < 40 && p.b < 40;
    }
    // Pixels in an output rectangle brighter than the cleared background.
    int LitPixels(int x0, int y0, int x1, int y1, double* meanX = nullptr) {
        // The right and bottom bounds are exclusive. The three channels are summed and must pass
        // 300, so white text and the light blue popup (about 434) count but pure red (255) does
        // not. The average x is 0 when nothing is lit.
        int n = 0;
        double sx = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (const Rgb p = Pixel(x, y); p.r + p.g + p.b > 300) {
                    ++n;
                    sx += x;
                }
        if (meanX) *meanX = n ? sx / n : 0;
        return n;
    }
};

using UILayoutTest = UIDrawFixture;

// One layout with its expected frame. The frame is written down for the small window alone; the
// large one is checked as exactly double.
struct LayoutCase {
    const char* name;
    UILayout layout;
    float parentScale; // local scale of a 400 x 400 centred parent; 0: directly on the page
    UIFrame at540;     // expected at 540 x 960
};

TEST_F(UILayoutTest, SameLayoutAtTwoWindowSizesScaledByTheCanvas) {
    // Expected frames are the reference ones halved. Top-left: x 20, top edge at 1920 - 20 = 1900
    // and bottom at 1820, giving (10, 910). The fill margins go left, bottom, right, top: 1080 -
    // 10 - 30 = 1040 wide becomes 520. For the scaled parent, the corner is at (640, 1060); offset
    // and size shrink by half, so the child's left edge is 640 - 5 - 50 = 585, or 292.5 on screen.
    const std::vector<LayoutCase> cases = {
        {"top-left corner", UILayout::At({0, 1}, {20, -20}, {200, 80}), 0, {10, 910, 100, 40}},
        {"bottom-right corner", UILayout::At({1, 0}, {-30, 40}, {300, 100}), 0, {375, 20, 150, 50}},
        {"fill with margins", UILayout::Fill(10, 20, 30, 40), 0, {5, 10, 520, 930}},
        {"pivot at its bottom-left",
         UILayout::At({0.5f, 0.5f}, {100, -50}, {400, 200}, {0, 0}),
         0,
         {320, 455, 200, 100}},
        {"band along the top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -100}, {-40, 200}}, 0, {10, 810, 520, 100}},
        {"inside a parent at half scale",
         UILayout::At({1, 1}, {-10, -10}, {100, 100}),
         0.5f,
         {292.5f, 502.5f, 25, 25}},
    };
    std::vector<UIFrame> small, large;
    for (int size : {540, 1080}) {
        // Both sizes are 9:16, 540 x 960 and 1080 x 1920, so the canvas measures 1080 x 1920 in
        // both and just its scale differs. Frames are collected in the order of the cases, which
        // lets the later loop pair them by index.
        Start(size, size * 16 / 9);
        EXPECT_FLOAT_EQ(canvas->ScaleFactor(), size / 1080.0f);
        EXPECT_FLOAT_EQ(canvas->Size().x, 1080);
        EXPECT_FLOAT_EQ(canvas->Size().y, 1920);
        for (const LayoutCase& k : cases) {
            GameObject* parent = page;
            if (k.parentScale > 0) {
                parent = UIBuilder::AddPanel(page, "Parent", UILayout::At({0.5f, 0.5f}, {}, {400, 400}));
                // The scale acts on the parent's own 400 x 400 box as well as on the child's
                // offset and size, about the parent's centre.
                parent->SetLocalScale({k.parentScale, k.parentScale, 1});
            }
            UIRect* r = UIBuilder::AddRect(parent, k.name, k.layout);
            (size == 540 ? small : large).push_back(r->Frame());
        }
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const UIFrame want = cases[i].at540, s = small[i], l = large[i];
        EXPECT_NEAR(s.x, want.x, 1e-3);
        EXPECT_NEAR(s.y, want.y, 1e-3);
        EXPECT_NEAR(s.width, want.width, 1e-3);
        EXPECT_NEAR(s.height, want.height, 1e-3);
        EXPECT_NEAR(l.x, 2 * s.x, 1e-3);
        EXPECT_NEAR(l.y, 2 * s.y, 1e-3);
        EXPECT_NEAR(l.width, 2 * s.width, 1e-3);
        EXPECT_NEAR(l.height, 2 * s.height, 1e-3);
    }
}

TEST_F(UILayoutTest, TallPlayAreaKeepsTheWidthAndGrowsTheCanvas) {
    // The scale comes from the width, 540 / 1080 = 0.5, and the extra height goes to the canvas:
    // 1170 / 0.5 = 2340. Elements anchored to the top must follow it up.
    Start(540, 1170);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(canvas->Size().y, 2340);
    UIRect* bar = UIBuilder::AddRect(page, "Top Bar", UILayout::At({0.5f, 1}, {}, {1080, 100}));
    const UIFrame f = bar->Frame();
    EXPECT_FLOAT_EQ(f.y + f.height, 1170);
    EXPECT_FLOAT_EQ(f.width, 540);
    // The top middle of the screen maps to (540, 2340) on the canvas and back again, so the two
    // conversions are checked as inverses at the edge that moved.
    const Vec2 p = UISystem::ScreenToCanvas(*canvas, {270, 1170});
    EXPECT_FLOAT_EQ(p.x, 540);
    EXPECT_FLOAT_EQ(p.y, 2340);
    EXPECT_FLOAT_EQ(UISystem::CanvasToScreen(*canvas, p).y, 1170);
}

TEST_F(UILayoutTest, WideWindowIsPillarboxedForDrawingAndTouch) {
    Start(1280, 960);
    const ScreenRect a = Screen::Area();
    // A 960 high window gives a 540 wide play area, leaving (1280 - 540) / 2 = 370 on each side.
    // These are fatal checks because the pixel columns below are worked out from them.
    ASSERT_EQ(a.x, 370);
    ASSERT_EQ(a.width, 540);
    UIBuilder::AddPanel(page, "Red", UILayout::Fill(), {1, 0, 0, 1});
    int clicks = 0;
    UIButton* b =
        UIBuilder::AddButton(page, "Button", "", UILayout::At({0, 0}, {0, 0}, {200, 200}), [&] { ++clicks; });
    // Laid out in play-area pixels exactly as at 540 x 960.
    const UIFrame f = UIRect::FrameOf(*b->gameObject);
    EXPECT_FLOAT_EQ(f.x, 0);
    EXPECT_FLOAT_EQ(f.width, 100);
    Render();
    // The filled panel must cover columns 370 to 909 and nothing outside, so both neighbours of
    // each edge are sampled.
    EXPECT_FALSE(Red(369, 480));
    EXPECT_TRUE(Red(370, 480));
    EXPECT_TRUE(Red(909, 480));
    EXPECT_FALSE(Red(910, 480));
    EXPECT_FALSE(Red(380, 950)); // the button's corner, drawn over the panel

    // The finger is given without the 370 offset. The button spans 0 to 100 in play-area pixels,
    // so (50, 50) is its centre, though it is drawn around output x 420.
    Input::SetFinger(0, true, {50, 50}); // play-area pixels: inside the button
    Frames();
    Input::SetFinger(0, false, {50, 50});
    Frames();
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------------------------

using UIDrawTest = UIDrawFixture;

TEST_F(UIDrawTest, FillAmountDrawsTheRightPart) {
    // A 400 x 400 image centred: output pixels x 170..370, y 380..580.
    struct Case {
        const char* name;
        bool sprite;
        UIFillMethod method;
        bool reversed;
        float amount;
        std::vector<std::pair<Vec2, bool>> samples; // fractions of the box from its top-left, red or not
    };
    // Samples lie on both sides of the cut to show that the right part is kept, not just the right
    // amount. Unreversed fills start at the left or the bottom. For 30% of 200 pixels the cut is
    // at x 230, between the samples at 210 and 250.
    const std::vector<Case> cases = {
        {"left half",
         true,
         UIFillMethod::Horizontal,
         false,
         0.5f,
         {{{0.1f, 0.5f}, true}, {{0.4f, 0.5f}, true}, {{0.6f, 0.5f}, false}, {{0.9f, 0.5f}, false}}},
        {"right half",
         true,
         UIFillMethod::Horizontal,
         true,
         0.5f,
         {{{0.1f, 0.5f}, false}, {{0.4f, 0.5f}, false}, {{0.6f, 0.5f}, true}, {{0.9f, 0.5f}, true}}},
        {"bottom quarter",
         true,
         UIFillMethod::Vertical,
         false,
         0.25f,
         {{{0.5f, 0.9f}, true}, {{0.5f, 0.7f}, false}, {{0.5f, 0.1f}, false}}},
        {"top quarter",
         true,
         UIFillMethod::Vertical,
         true,
         0.25f,
         {{{0.5f, 0.1f}, true}, {{0.5f, 0.3f}, false}, {{0.5f, 0.9f}, false}}},
        {"colour only, left 30%",
         false,
         UIFillMethod::Horizontal,
         false,
         0.3f,
         {{{0.2f, 0.5f}, true}, {{0.4f, 0.5f}, false}}},
        {"colour only, top 30%",
         false,
         UIFillMethod::Vertical,
         true,
         0.3f,
         {{{0.5f, 0.2f}, true}, {{0.5f, 0.4f}, false}}},
        {"empty", true, UIFillMethod::Horizontal, false, 0, {{{0.05f, 0.5f}, false}, {{0.5f, 0.5f}, false}}},
        {"full", true, UIFillMethod::Vertical, false, 1, {{{0.02f, 0.02f}, true}, {{0.98f, 0.98f}, true}}},
    };
    UIImage* img = UIBuilder::AddImage(page, "Bar", nullptr, UILayout::At({0.5f, 0.5f}, {}, {400, 400}));
    const SpriteRef red = MakeSprite("red", kRedSquare, 1, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // One image serves all cases, so every field that a case depends on is set again. Without
        // a sprite the red has to come from the colour; with one, white leaves the sprite's own
        // red unchanged.
        img->sprite = k.sprite ? red : nullptr;
        img->color = k.sprite ? White() : Color{1, 0, 0, 1};
        img->fillMethod = k.method;
        img->fillReversed = k.reversed;
        img->fillAmount = k.amount;
        Render();
        // Inside this loop `red` is the expected result and hides the sprite of the same name.
        for (const auto& [at, red] : k.samples)
            EXPECT_EQ(Red(170 + int(at.x * 200), 380 + int(at.y * 200)), red)
                << "at " << at.x << ", " << at.y;
    }
}

TEST_F(UIDrawTest, TintAndPreserveAspect) {
    UIImage* img = UIBuilder::AddImage(page, "Wide", MakeSprite("wide", kRedWide, 2, 1),
                                       UILayout::At({0.5f, 0.5f}, {}, {400, 400}));
    // The 2:1 sprite keeps the full width of 200 and takes a height of 100, so it covers rows 430
    // to 530. Row 440 is inside it and row 400 is in the empty part of the box.
    img->preserveAspect = true;
    Render();
    EXPECT_TRUE(Red(270, 480));
    EXPECT_TRUE(Red(172, 480));
    EXPECT_FALSE(Red(270, 400)); // a 200 x 100 band in the middle of the 200 x 200 box
    EXPECT_TRUE(Red(270, 440));

    img->color = {1, 1, 1, 0.5f};
    Render();
    // Half of 255 is about 128, and the background adds a little.
    EXPECT_NEAR(Pixel(270, 480).r, 130, 4); // half over the near-black background
}

TEST_F(UIDrawTest, TextDrawsPixelsWhereItsAlignmentPutsIt) {
    // 800 x 200 box centred: output x 70..470, y 430..530.
    UIText* t = UIBuilder::AddText(page, "Title", "QUILLABY", UILayout::At({0.5f, 0.5f}, {}, {800, 200}), 60);
    double centre[3] = {};
    const TextAlign aligns[3] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
    for (int i = 0; i < 3; ++i) {
        // The average x of the lit pixels shows where the line sits without depending on the shape
        // of the letters: left of 200, around the middle at 270, or right of 340.
        t->alignment = aligns[i];
        Render();
        EXPECT_GT(LitPixels(70, 430, 470, 530, &centre[i]), 200) << i;
        EXPECT_EQ(LitPixels(0, 0, 540, 420), 0) << i; // nothing above the box
    }
    EXPECT_LT(centre[0], 200);
    EXPECT_NEAR(centre[1], 270, 15);
    EXPECT_GT(centre[2], 340);

    // Twice the size fills about four times the pixels.
    t->alignment = TextAlign::Center;
    Render();
    const int small = LitPixels(70, 430, 470, 530);
    t->fontSize = 120;
    Render();
    // Counts over a larger area than before, since the doubled text may reach beyond its box.
    // Twice the height and width means four times the pixels; 3 to 5 leaves room for soft edges.
    const int big = LitPixels(0, 380, 540, 580);
    EXPECT_GT(big, small * 3);
    EXPECT_LT(big, small * 5);
}

TEST_F(UIDrawTest, HiddenPageDrawsNothing) {
    GameObject* popup =
        UIBuilder::AddPanel(page, "Popup", UILayout::Fill(40, 40, 40, 40), {0.2f, 0.6f, 0.9f, 1});
    UIBuilder::AddText(popup, "Text", "PAUSED", UILayout::At({0.5f, 0.5f}, {}, {800, 200}), 80);
    UIBuilder::AddButton(popup, "Resume", "RESUME", UILayout::At({0.5f, 0}, {0, 200}, {500, 160}, {0.5f, 0}));
    Render();
    // Proves that the popup is visible to begin with, as otherwise the zero counts below would
    // show nothing.
    ASSERT_GT(LitPixels(0, 0, 540, 960), 1000);

    popup->SetActive(false);
    Render();
    EXPECT_EQ(LitPixels(0, 0, 540, 960), 0);

    // The popup is shown again first, so the empty picture can be put down to the canvas object
    // alone. The last step does the same for the disabled canvas component, which must also stop
    // taking touches.
    popup->SetActive(true);
    canvas->gameObject->SetActive(false);
    Render();
    EXPECT_EQ(LitPixels(0, 0, 540, 960), 0);

    canvas->gameObject->SetActive(true);
    canvas->SetEnabled(false);
    Render();
    EXPECT_EQ(LitPixels(0, 0, 540, 960), 0);
    EXPECT_EQ(UISystem::Raycast({270, 480}), nullptr);
}

TEST_F(UIDrawTest, LaterCanvasesBySortingOrderAndLaterSiblingsDrawOnTop) {
    Canvas* top = UIBuilder::AddCanvas(engine->GetScene(), "Top", 1);
    // Creation order and sorting order disagree on purpose. The page's canvas lies between the
    // two, and on the page White is added after Blue and covers part of it.
    Canvas* bottom = UIBuilder::AddCanvas(engine->GetScene(), "Bottom", -1); // made later, drawn under
    UIBuilder::AddPanel(top->gameObject, "Red", UILayout::At({0, 0.5f}, {}, {400, 400}, {0, 0.5f}),
                        {1, 0, 0, 1});
    UIBuilder::AddPanel(bottom->gameObject, "Green", UILayout::Fill(), {0, 1, 0, 1});
    UIBuilder::AddPanel(page, "Blue", UILayout::At({1, 0.5f}, {}, {400, 400}, {1, 0.5f}), {0, 0, 1, 1});
    UIBuilder::AddPanel(page, "White", UILayout::At({1, 0.5f}, {}, {200, 200}, {1, 0.5f}), {1, 1, 1, 1});
    Render();
    // Red covers x 0 to 200, Blue 340 to 540 and White 440 to 540. At x 50 red beats green, at 380
    // blue beats green, at 500 white beats blue, and (270, 100) lies outside all three and shows
    // the green below.
    EXPECT_TRUE(Red(50, 480));
    EXPECT_EQ(Pixel(270, 100).g, 255);
    EXPECT_EQ(Pixel(380, 480).b, 255);
    EXPECT_EQ(Pixel(380, 480).r, 0);
    EXPECT_EQ(Pixel(500, 480).r, 255);
    // Hits must agree with what is drawn: the topmost element under the finger wins, even though
    // the green panel lies under both points.
    EXPECT_EQ(UISystem::Raycast({50, 480})->name, "Red");
    EXPECT_EQ(UISystem::Raycast({500, 480})->name, "White");
}

TEST_F(UIDrawTest, ScrollViewClipsItsContentToTheViewport) {
    // Viewport 600 x 400 centred: output x 120..420, y 380..580; content items 500 wide in a row.
    UIScrollView* view =
        UIBuilder::AddScrollView(page, "View", UILayout::At({0.5f, 0.5f}, {}, {600, 400}), 1500);
    UIBuilder::AddPanel(view->content->gameObject, "Item",
                        UILayout::At({0, 0.5f}, {400, 0}, {500, 300}, {0, 0.5f}), {1, 0, 0, 1});
    Render();
    // The item starts 400 reference pixels in, at 120 + 200 = x 320, and is cut at the viewport's
    // edge at 420.
    EXPECT_TRUE(Red(330, 480));
    EXPECT_TRUE(Red(419, 480));
    EXPECT_FALSE(Red(421, 480)); // the item goes on to x 570 (beyond the play area too)
    // Half of the 900 hidden reference pixels: the item now spans x -50..450 of the viewport.
    view->SetNormalizedPosition(0.5f);
    Render();
    // The content moves left by 450 reference pixels, 225 on screen, so the item spans x 95 to
    // 345. It is now cut on the left at 120, while its own right edge shows between 343 and 348.
    EXPECT_FALSE(Red(119, 480));
    EXPECT_TRUE(Red(121, 480));
    EXPECT_TRUE(Red(343, 480));
    EXPECT_FALSE(Red(348, 480));
}

} // namespace
