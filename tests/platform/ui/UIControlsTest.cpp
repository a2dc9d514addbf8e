// Screen-space controls driven by the finger through the input layer and the frame loop: buttons,
// sliders and the horizontal scroll view, on a 540 x 960 play area (canvas scale 0.5).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISystem.h"
#include "support/UIFixture.h"

using namespace eng;

namespace {

// Tests feed finger positions to Input, let frames run, and then read the outcome from the
// control, its callbacks, UISystem or a rendered pixel. The three fixtures derived from this one
// build their control on the shared page and record what its callbacks report. Layout sizes are in
// reference pixels, twice the screen pixels used for fingers and frames. The helpers run a frame
// after each change; tests that need several changes within one frame call Input::SetFinger
// themselves.
class UIControlsFixture : public UIFixture {
  protected:
    // Finger 0 in play-area pixels (bottom-left origin), one frame each.
    void Down(Vec2 p) {
        Input::SetFinger(0, true, p);
        Frames();
    }
    // For a finger already down a new position is a move. With the finger up this would be a
    // press.
    void Move(Vec2 p) { Down(p); }
    void Up(Vec2 p) {
        // The release carries its own position, so a test can lift the finger somewhere other than
        // where it last moved.
        Input::SetFinger(0, false, p);
        Frames();
    }
    void Tap(Vec2 p) {
        Down(p);
        Up(p);
    }
    // Moves in equal steps, one frame each.
    void DragTo(Vec2 from, Vec2 to, int steps) {
        // Starts at 1 because the finger is expected to be at from already; the last step has
        // factor 1 and lands on to. The finger stays down afterwards.
        for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (float(i) / float(steps)));
    }

    static Vec2 CenterOf(const Component* c) { return UIRect::FrameOf(*c->gameObject).Center(); }

    int RedAt(Vec2 p) {
        // Draws first, so the pixel shows the state as it is now and not the one of an earlier
        // frame.
        engine->RenderFrame();
        const ScreenRect a = Screen::Area();
        std::uint8_t r = 0, g = 0, b = 0;
        // Finger positions count up from the bottom, pixel rows down from the top: y 0 is the last
        // row, and y 480 of 960 is row 479 of the area.
        engine->GetRenderer()->ReadPixel(a.x + int(p.x), a.y + a.height - 1 - int(p.y), r, g, b);
        return r;
    }
};

// ---------------------------------------------------------------------------------------------
// Buttons

class UIButtonTest : public UIControlsFixture {
  protected:
    UIButton* MakeButton(GameObject* parent = nullptr) {
        // Without a label and in flat half red, so RedAt reads the button's own colour. All
        // buttons made here add to the same counter, which is why the tables below reset it for
        // each case.
        UIButton* b = UIBuilder::AddButton(parent ? parent : page, "Button", "",
                                           UILayout::At({0.5f, 0.5f}, {0, 0}, {400, 200}),
                                           [this] { ++clicks; }, nullptr, {0.5f, 0, 0, 1});
        return b;
    }
    int clicks = 0;
};

TEST_F(UIButtonTest, LayoutOfTheTestButtonIsCentredAtHalfScale) {
    UIButton* b = MakeButton();
    const UIFrame f = UIRect::FrameOf(*b->gameObject);
    // Half of 400 x 200 is 200 x 100, centred in 540 x 960: (540 - 200) / 2 = 170 and (960 - 100)
    // / 2 = 430.
    EXPECT_FLOAT_EQ(f.x, 170);
    EXPECT_FLOAT_EQ(f.y, 430);
    EXPECT_FLOAT_EQ(f.width, 200);
    EXPECT_FLOAT_EQ(f.height, 100);
}

TEST_F(UIButtonTest, DownAndUpInsideClicksExactlyOnce) {
    struct Case {
        const char* name;
        std::function<void(UIButton*, Vec2)> run;
    };
    const std::vector<Case> cases = {
        {"tap", [&](UIButton*, Vec2 c) { Tap(c); }},
        {"held for a while",
         [&](UIButton*, Vec2 c) {
             Down(c);
             Frames(30);
             Up(c);
         }},
        {"down and up between two frames",
         [&](UIButton*, Vec2 c) {
             // No frame sees the finger down here, so the click can come only from the recorded
             // changes, not from comparing the finger's state frame by frame.
             Input::SetFinger(0, true, c);
             Input::SetFinger(0, false, c);
             Frames();
         }},
        {"slid out and back in",
         [&](UIButton*, Vec2 c) {
             Down(c);
             // The button reaches 100 pixels to either side of its centre, so 200 is outside and
             // 10 is back on it.
             Move({c.x + 200, c.y});
             Move({c.x + 10, c.y});
             Up({c.x + 10, c.y});
         }},
        {"while the game is paused",
         [&](UIButton*, Vec2 c) {
             // Clicks must not depend on scaled game time. The loop below sets the scale back to 1
             // after each case.
             Time::SetTimeScale(0);
             Tap(c);
         }},
        {"under a panel on a lower canvas",
         [&](UIButton*, Vec2 c) {
             // Order -1 puts this canvas below the fixture's, so its full-size panel must not
             // catch the tap.
             Canvas* low = UIBuilder::AddCanvas(engine->GetScene(), "Low", -1);
             UIBuilder::AddPanel(low->gameObject, "Blocker", UILayout::Fill(), {0, 0, 1, 1});
             Tap(c);
             engine->GetScene().Destroy(low->gameObject);
         }},
    };
    for (const Case& k : cases) {
        clicks = 0;
        UIButton* b = MakeButton();
        k.run(b, CenterOf(b));
        // Further frames, so that a click reported late or twice is counted too.
        Frames(3);
        EXPECT_EQ(clicks, 1) << k.name;
        Time::SetTimeScale(1);
        engine->GetScene().Destroy(b->gameObject);
        // A frame between cases, so the old button is gone before the next one is made in the same
        // place.
        Frames();
    }
}

// Presses and releases fed between frames faster than frames come: each press is one click.
TEST_F(UIButtonTest, EveryQuickClickCounts) {
    struct Case {
        const char* name;
        std::function<void(Vec2)> run;
        int clicks;
    };
    // Runs no frame: at the next one the finger is up, just as it was before, and only the changes
    // in between tell of the press.
    const auto quick = [](Vec2 c) {
        Input::SetFinger(0, true, c);
        Input::SetFinger(0, false, c);
    };
    const std::vector<Case> cases = {
        {"a quick click in each of 20 frames",
         [&](Vec2 c) {
             for (int i = 0; i < 20; ++i) {
                 quick(c);
                 Frames();
             }
         },
         20},
        {"two quick clicks between two frames",
         [&](Vec2 c) {
             quick(c);
             quick(c);
             Frames();
         },
         2},
        {"lifted and pressed again between two frames, then lifted",
         [&](Vec2 c) {
             // The finger is down in both frames although it was lifted in between. The lift ends
             // the first click, and the Up at the end makes the second.
             Down(c);
             Input::SetFinger(0, false, c);
             Input::SetFinger(0, true, c);
             Frames();
             Up(c);
         },
         2},
        {"a held click, then a quick one in the frame it is released",
         [&](Vec2 c) {
             Down(c);
             Frames(3);
             // Three changes in one gap: the release of the held press, then a whole press and
             // release. Their order has to be kept for both clicks to count.
             Input::SetFinger(0, false, c);
             quick(c);
             Frames();
         },
         2},
        {"a quick click, then a press held in the same gap",
         [&](Vec2 c) {
             // The first press ends within the gap and the second outlives it, so one click comes
             // at the next frame and the other at the Up.
             quick(c);
             Input::SetFinger(0, true, c);
             Frames(3);
             Up(c);
         },
         2},
    };
    for (const Case& k : cases) {
        clicks = 0;
        UIButton* b = MakeButton();
        k.run(CenterOf(b));
        Frames(3);
        EXPECT_EQ(clicks, k.clicks) << k.name;
        engine->GetScene().Destroy(b->gameObject);
        Frames();
    }
}

TEST_F(UIButtonTest, NoClickUnlessDownAndUpOnAShownInteractableButton) {
    struct Case {
        const char* name;
        std::function<void(UIButton*, Vec2)> run;
    };
    const std::vector<Case> cases = {
        {"released outside",
         [&](UIButton*, Vec2 c) {
             Down(c);
             // 300 pixels up is well outside, as the button reaches only 50 above its centre.
             Move({c.x, c.y + 300});
             Up({c.x, c.y + 300});
         }},
        {"went down outside",
         [&](UIButton*, Vec2 c) {
             // Here only the release is on the button; sliding onto it with the finger down must
             // not start a press.
             Down({c.x, c.y + 300});
             Move(c);
             Up(c);
         }},
        {"hidden while held",
         [&](UIButton* b, Vec2 c) {
             Down(c);
             // Hidden for one whole frame and shown again before the release: the press has to be
             // dropped on hiding and must not revive.
             b->gameObject->SetActive(false);
             Frames();
             b->gameObject->SetActive(true);
             Up(c);
         }},
        {"its page hidden",
         [&](UIButton*, Vec2 c) {
             page->SetActive(false);
             Tap(c);
             page->SetActive(true);
         }},
        {"not interactable",
         [&](UIButton* b, Vec2 c) {
             b->interactable = false;
             Tap(c);
         }},
        {"covered by a panel on a higher canvas",
         [&](UIButton*, Vec2 c) {
             // Order 5 lies above the fixture's canvas, so the panel takes the touch although it
             // has no click of its own.
             Canvas* top = UIBuilder::AddCanvas(engine->GetScene(), "Top", 5);
             UIBuilder::AddPanel(top->gameObject, "Popup", UILayout::Fill(), {0, 0, 0, 0.5f});
             Tap(c);
             engine->GetScene().Destroy(top->gameObject);
         }},
        {"covered by a later sibling",
         [&](UIButton*, Vec2 c) {
             // Added to the page after the button, so it lies over it on the same canvas.
             GameObject* cover = UIBuilder::AddPanel(page, "Cover", UILayout::Fill(), {0, 0, 0, 0.5f});
             Tap(c);
             engine->GetScene().Destroy(cover);
         }},
        {"the arrow keys' finger",
         [&](UIButton* b, Vec2) {
             // The virtual finger slides along the bottom edge, inside a full-screen button.
             b->gameObject->GetComponent<UIRect>()->Apply(UILayout::Fill());
             // The key moves a finger of its own. Both its press and its release fall on the
             // enlarged button, and still no click may come of it; the frames after the key goes
             // up give the release time to arrive.
             Input::SetKey(Key::Right, true);
             Frames(20);
             Input::SetKey(Key::Right, false);
             Frames(2);
         }},
    };
    for (const Case& k : cases) {
        clicks = 0;
        UIButton* b = MakeButton();
        // The centre is taken before the case runs, since a case may hide, cover or resize the
        // button.
        k.run(b, CenterOf(b));
        Frames(3);
        EXPECT_EQ(clicks, 0) << k.name;
        engine->GetScene().Destroy(b->gameObject);
        Frames();
    }
}

TEST_F(UIButtonTest, PressedWhileTheFingerIsDownOverIt) {
    UIButton* b = MakeButton();
    const Vec2 c = CenterOf(b);
    const int normal = RedAt(c);
    // Half red is 0.5 * 255, about 128.
    EXPECT_NEAR(normal, 128, 2);

    Down(c);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_NEAR(RedAt(c), 100, 3); // 0.5 x the pressed tint 0.78

    Move({c.x, c.y + 300});
    EXPECT_FALSE(b->IsPressed());
    // The finger is still down, but away from the button the normal colour is back.
    EXPECT_NEAR(RedAt(c), normal, 1);

    Move(c);
    EXPECT_TRUE(b->IsPressed());
    Up(c);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_NEAR(RedAt(c), normal, 1);
    // Leaving and coming back within one press is still one click.
    EXPECT_EQ(clicks, 1);

    b->interactable = false;
    Down(c);
    EXPECT_FALSE(b->IsPressed());
    Up(c);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIButtonTest, ClickHandlerMayHideItsOwnPageAndDestroyTheButton) {
    UIButton* b = MakeButton();
    // This handler takes down the button and its page while the click is still being delivered.
    // The frames after the tap would show a later use of the destroyed button, and b must not be
    // touched from then on.
    b->onClick.AddListener([&] {
        page->SetActive(false);
        engine->GetScene().Destroy(b->gameObject);
    });
    Tap(CenterOf(b));
    Frames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(page->ActiveSelf());
}

TEST_F(UIButtonTest, ListenerWithAnOwnerStopsWhenTheOwnerIsDestroyed) {
    UIButton* b = MakeButton();
    GameObject* owner = engine->GetScene().CreateObject("Owner");
    int ownerCalls = 0;
    b->onClick.AddListener(owner, [&] { ++ownerCalls; });
    // Click() calls the listeners directly, with no finger involved.
    b->Click();
    engine->GetScene().Destroy(owner);
    Frames();
    b->Click();
    EXPECT_EQ(ownerCalls, 1);
    // The listener from MakeButton has no owner, so it hears both clicks while the owned one stops
    // at one.
    EXPECT_EQ(clicks, 2);
}

// Records PointerOverUI() in its Update, which runs before the canvas's when it was created first.
class OverUIProbe : public Behaviour {
  public:
    // Not owned. It has to be set before the first frame runs, as Update uses it without a check.
    std::vector<bool>* seen = nullptr;
    void Update() override { seen->push_back(UISystem::PointerOverUI()); }
};

TEST_F(UIButtonTest, PointerOverUIMarksTouchesThatBeganOnAControl) {
    std::vector<bool> beforeUpdate;
    engine->GetScene().CreateObject("Probe")->AddComponent<OverUIProbe>()->seen = &beforeUpdate;
    // Made after the probe, so the probe's Update comes first in a frame. The page moves over
    // before the old canvas is destroyed, and the buttons then live on the later canvas.
    Canvas* later = UIBuilder::AddCanvas(engine->GetScene(), "Later Canvas");
    page->SetParent(later->gameObject, false);
    engine->GetScene().Destroy(canvas->gameObject);
    Frames();
    // Drops what was recorded while the scene was being rearranged, so that each entry below
    // belongs to one finger step.
    beforeUpdate.clear();
    UIButton* b = MakeButton();
    const Vec2 c = CenterOf(b);

    Down(c);
    Move({c.x + 300, c.y}); // leaving the button keeps the touch marked
    Up({c.x + 300, c.y});
    Frames();
    // One entry each for the press, the move, the release and the frame after. The release frame
    // still counts as over the UI, so a script that acts on the release can tell that the touch
    // belonged to a control.
    EXPECT_EQ(beforeUpdate, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(UISystem::PointerOverUI());

    beforeUpdate.clear();
    Down({20, 20}); // no control there
    EXPECT_FALSE(UISystem::PointerOverUI());
    Up({20, 20});
    // A touch that began on nothing stays unmarked in both of its frames.
    EXPECT_EQ(beforeUpdate, (std::vector<bool>{false, false}));

    // A clear container is not a target: the HUD's groups do not swallow steering.
    EXPECT_EQ(UISystem::Raycast({20, 20}), nullptr);
    EXPECT_EQ(UISystem::Raycast(c), b->gameObject);
}

TEST_F(UIButtonTest, DraggingAScrollViewTakesThePressFromAButtonInIt) {
    UIScrollView* view =
        UIBuilder::AddScrollView(page, "View", UILayout::At({0.5f, 0.5f}, {}, {1000, 400}), 3000);
    UIButton* b = MakeButton(view->content->gameObject);
    UIRect* br = b->gameObject->GetComponent<UIRect>();
    // Fixed to the left edge of the content, 100 reference pixels in, so the button is in view at
    // the start and scrolls with the content.
    br->Apply(UILayout::At({0, 0.5f}, {100, 0}, {300, 300}, {0, 0.5f}));
    Frames();
    const Vec2 c = CenterOf(b);

    // A touch that does not travel must still reach the button through the scroll view.
    Tap(c);
    EXPECT_EQ(clicks, 1);

    Down(c);
    EXPECT_TRUE(b->IsPressed());
    // 5 steps of 20 pixels. Once the view takes the drag, the button loses its press for good,
    // even if the finger returns.
    DragTo(c, {c.x - 100, c.y}, 5);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_TRUE(view->IsDragging());
    DragTo({c.x - 100, c.y}, c, 5); // back over the button: still no click
    Up(c);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(view->IsDragging());
}

// The output shrinking under a finger (a page lowering its resolution, a phone's keyboard coming up)
// does not move it: a tap across it on a button in a scroll view is a tap, not a drag.
TEST_F(UIButtonTest, ATapAcrossAResizeOfTheOutputClicks) {
    UIScrollView* view =
        UIBuilder::AddScrollView(page, "View", UILayout::At({0.5f, 0.5f}, {}, {1000, 400}), 3000);
    UIButton* b = MakeButton(view->content->gameObject);
    b->gameObject->GetComponent<UIRect>()->Apply(UILayout::At({0, 0.5f}, {100, 0}, {300, 300}, {0, 0.5f}));
    Frames();
    Down(CenterOf(b));
    // Three quarters of the size in the same shape. The finger rests on the button, but its centre
    // goes from (145, 480) to about (109, 360) in pixels; taken as movement that would be a drag.
    engine->ResizeHeadless(405, 720);
    // The centre is worked out again in the new pixels; the old one would be a different place on
    // the smaller output.
    Up(CenterOf(b));
    Frames(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(view->IsDragging());
}

// ---------------------------------------------------------------------------------------------
// Sliders: 800 x 40 reference pixels, centred, so the track runs from x 70 to 470 on screen.

class UISliderTest : public UIControlsFixture {
  protected:
    void SetUp() override {
        // The base comes first: it provides the page the slider is built on.
        UIControlsFixture::SetUp();
        slider = UIBuilder::AddSlider(page, "Slider", UILayout::At({0.5f, 0.5f}, {}, {800, 40}), 0);
        slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
        slider->onDragEnd.AddListener([this] { ++dragEnds; });
        slider->onClick.AddListener([this] { ++taps; });
        Frames();
    }
    // The left end at 70 plus 400 pixels of track: 0.5 gives 270 and 1 gives 470. 480 is the
    // middle of the 960 pixel height.
    static Vec2 OnTrack(float t) { return {70 + 400 * t, 480}; }

    UISlider* slider = nullptr;
    std::vector<float> changes;
    int dragEnds = 0;
    int taps = 0;
};

TEST_F(UISliderTest, DragSetsTheValueFiresChangesAndOneDragEnd) {
    Down(OnTrack(0.5f)); // the track under the finger jumps there
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    DragTo(OnTrack(0.5f), OnTrack(0.75f), 2);
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
    EXPECT_TRUE(slider->IsDragging());
    // 60 pixels beyond the right end at 470; the value stops at the maximum.
    Move({530, 480}); // past the end
    EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
    Up({530, 480});
    Frames(2);
    // The two drag steps give 0.625 and 0.75. The release at 530 changes nothing and so adds no
    // entry.
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 0.625f, 0.75f, 1.0f}));
    EXPECT_EQ(dragEnds, 1);
    EXPECT_EQ(taps, 0);

    // The handle follows the value.
    EXPECT_NEAR(CenterOf(slider->handleRect.Get()).x, OnTrack(1).x, 0.01f);
    // At the full value the fill covers the whole 400 pixel track.
    EXPECT_NEAR(UIRect::FrameOf(*slider->fillRect->gameObject).width, 400, 0.01f);
}

TEST_F(UISliderTest, GrabbingTheHandleKeepsTheGrabPoint) {
    slider->SetValue(0.5f);
    // 5 pixels beside the handle's centre but still on the handle. Taken as a jump on the track
    // this would give 0.5125.
    Down({OnTrack(0.5f).x + 5, 480});
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    // The finger stands at 375, and the 5 pixels from the grab are taken off again: 370 is 0.75.
    Move({OnTrack(0.75f).x + 5, 480});
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
    Up({OnTrack(0.75f).x + 5, 480});
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(UISliderTest, TapClicksWithoutADragEnd) {
    // The value jumps to the finger as in a drag, but a touch that does not travel ends as a
    // click.
    Tap(OnTrack(0.25f));
    Frames();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(dragEnds, 0);
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
}

TEST_F(UISliderTest, RangeAndWholeNumbersClampAndRound) {
    slider->minValue = 2;
    slider->maxValue = 6;
    slider->wholeNumbers = true;
    // 0.3 of the range from 2 to 6 is 3.2, rounded to 3; normalised that is (3 - 2) / 4 = 0.25.
    Down(OnTrack(0.3f)); // 3.2
    EXPECT_FLOAT_EQ(slider->Value(), 3);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.25f);
    Up(OnTrack(0.3f));
    slider->SetValue(99);
    EXPECT_FLOAT_EQ(slider->Value(), 6);
    slider->SetValueWithoutNotify(2);
    // 99 is reported as 6, the value after clamping, and the quiet set to 2 leaves no entry.
    EXPECT_EQ(changes, (std::vector<float>{3, 6}));
}

TEST_F(UISliderTest, AChangeHandlerMayClampTheValueItIsGiven) {
    // The notification switch holds its slider under a maximum while it is dragged.
    slider->onValueChanged.AddListener([this](float v) { slider->SetValue(v > 0.4f ? 0.4f : v); });
    Down(OnTrack(0.1f));
    // The steps are 0.3, 0.5, 0.7 and 0.9; the last three are pulled back to 0.4 while the drag
    // goes on.
    DragTo(OnTrack(0.1f), OnTrack(0.9f), 4);
    EXPECT_FLOAT_EQ(slider->Value(), 0.4f);
    Up(OnTrack(0.9f));
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(UISliderTest, HidingTheSliderMidDragEndsTheDragOnce) {
    Down(OnTrack(0.2f));
    Move(OnTrack(0.4f));
    page->SetActive(false);
    // Checked before another frame runs: hiding has to end the drag at once, inside SetActive.
    EXPECT_EQ(dragEnds, 1);
    Frames();
    // The finger lifts after its drag has already ended, which must bring neither a second end nor
    // a tap.
    Up(OnTrack(0.4f));
    Frames();
    EXPECT_EQ(dragEnds, 1);
    EXPECT_EQ(taps, 0);
}

TEST_F(UISliderTest, NotInteractableIgnoresTheFinger) {
    slider->interactable = false;
    Down(OnTrack(0.6f));
    Move(OnTrack(0.8f));
    Up(OnTrack(0.8f));
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(dragEnds + taps, 0);
}

// ---------------------------------------------------------------------------------------------
// Scroll view: viewport 800 x 400 reference pixels (400 x 200 on screen, from x 70), content
// 4000 wide, so 3200 reference pixels (1600 screen pixels) are hidden.

class UIScrollViewTest : public UIControlsFixture {
  protected:
    void SetUp() override {
        UIControlsFixture::SetUp();
        view = UIBuilder::AddScrollView(page, "View", UILayout::At({0.5f, 0.5f}, {}, {800, 400}), 4000);
        view->onDragBegin.AddListener([this] { events.push_back("begin"); });
        view->onDragEnd.AddListener([this] { events.push_back("end"); });
        Frames();
    }
    // Puts the finger down and crosses the drag threshold, so later moves map one to one.
    void Grab(Vec2 p) {
        Down(p);
        // These 10 pixels start the drag but do not move the content, so the drags below start
        // from mid.x - 10 and count travel from there.
        Move({p.x - 10, p.y});
    }

    UIScrollView* view = nullptr;
    std::vector<std::string> events;
    // The centre of the play area, which is also the centre of the viewport.
    const Vec2 mid{270, 480};
    // (4000 - 800) * 0.5. A finger's travel divided by this is the change in normalised position.
    static constexpr float kHiddenPixels = 1600;
};

TEST_F(UIScrollViewTest, DragMovesTheContentWithTheFinger) {
    Grab(mid);
    EXPECT_EQ(events, (std::vector<std::string>{"begin"}));
    DragTo({mid.x - 10, mid.y}, {mid.x - 170, mid.y}, 4);
    // From -10 to -170 are 160 pixels, so 160 / 1600 = 0.1.
    EXPECT_NEAR(view->NormalizedPosition(), 160 / kHiddenPixels, 1e-4);
    EXPECT_LT(view->Velocity().x, 0); // content moving left
    Move({mid.x - 170, mid.y});       // held still: nothing moves
    EXPECT_NEAR(view->NormalizedPosition(), 160 / kHiddenPixels, 1e-4);
}

TEST_F(UIScrollViewTest, InertiaGlidesOnAfterReleaseThenStops) {
    Grab(mid);
    DragTo({mid.x - 10, mid.y}, {mid.x - 160, mid.y}, 5);
    Up({mid.x - 160, mid.y});
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    const float released = view->NormalizedPosition();
    float speed = std::fabs(view->Velocity().x);
    EXPECT_GT(speed, 1000);

    float last = released;
    // While it glides, each frame has to go further than the last and at a lower speed.
    for (int i = 0; i < 30; ++i) {
        Frames();
        EXPECT_GT(view->NormalizedPosition(), last) << "frame " << i;
        EXPECT_LT(std::fabs(view->Velocity().x), speed) << "frame " << i;
        last = view->NormalizedPosition();
        speed = std::fabs(view->Velocity().x);
    }
    Frames(600);
    // Exactly zero, not just small: the glide has to end, or the position would keep creeping.
    EXPECT_EQ(view->Velocity().x, 0);
    const float rest = view->NormalizedPosition();
    Frames(10);
    EXPECT_EQ(view->NormalizedPosition(), rest);
    EXPECT_GT(rest, released + 0.1f);
    // Short of the end, so it was the slowing that stopped the view and not the edge of the
    // content.
    EXPECT_LT(rest, 1);
}

TEST_F(UIScrollViewTest, GlidesWhileTheGameIsPausedAndAPressStopsIt) {
    // With game time standing still, the glide has to run on real time.
    Time::SetTimeScale(0);
    Grab(mid);
    DragTo({mid.x - 10, mid.y}, {mid.x - 160, mid.y}, 5);
    Up({mid.x - 160, mid.y});
    const float released = view->NormalizedPosition();
    Frames(10);
    EXPECT_GT(view->NormalizedPosition(), released);

    Down(mid); // a finger on the view catches it
    EXPECT_EQ(view->Velocity().x, 0);
    const float caught = view->NormalizedPosition();
    // Held and then released without moving: the speed from before the catch must not come back.
    Frames(5);
    Up(mid);
    Frames(5);
    EXPECT_FLOAT_EQ(view->NormalizedPosition(), caught);
}

TEST_F(UIScrollViewTest, EndsHoldTheContent) {
    struct Case {
        UIScrollView::Movement movement;
        float toward; // finger travel: negative drags towards the end (1), positive towards the start (0)
        float end;
    };
    for (const Case& k :
         {Case{UIScrollView::Movement::Elastic, -1, 1}, Case{UIScrollView::Movement::Elastic, 1, 0},
          Case{UIScrollView::Movement::Clamped, -1, 1}, Case{UIScrollView::Movement::Clamped, 1, 0}}) {
        const bool elastic = k.movement == UIScrollView::Movement::Elastic;
        SCOPED_TRACE(std::string(elastic ? "elastic" : "clamped") +
                     (k.end == 1 ? " at the end" : " at the start"));
        view->movementType = k.movement;
        // 0.05 from the end, which is 80 of the 1600 hidden pixels.
        view->SetNormalizedPosition(k.end == 1 ? 0.95f : 0.05f);
        // Clears what the case before may have left, so the view does not drift before the grab.
        view->SetVelocity({});
        Frames();
        Grab(mid);
        // 400 screen pixels of travel, of which 80 reach the end and 320 go past it.
        DragTo({mid.x - 10, mid.y}, {mid.x - 10 + k.toward * 400, mid.y}, 8);
        // Distance past the end, positive at either end: at 1 a position of 1.05 gives 0.05, and
        // at 0 a position of -0.05 gives the same.
        const float beyond = (view->NormalizedPosition() - k.end) * -k.toward;
        if (elastic) {
            EXPECT_GT(beyond, 0);
            // The finger goes 320 pixels past the end, 0.2 in normalised terms, so the limit is
            // 0.1.
            EXPECT_LT(beyond, 320 / kHiddenPixels * 0.5f); // damped: well under the finger's travel
        } else {
            EXPECT_NEAR(beyond, 0, 1e-5);
        }
        Up({mid.x - 10 + k.toward * 400, mid.y});
        // Time for the elastic end to pull the content back; a clamped view is there already.
        Frames(90);
        EXPECT_NEAR(view->NormalizedPosition(), k.end, 1e-4);
        EXPECT_EQ(view->Velocity().x, 0);
        Frames(2);
    }
}

TEST_F(UIScrollViewTest, SetNormalizedPositionPlacesTheContent) {
    view->SetNormalizedPosition(0.5f);
    EXPECT_NEAR(view->NormalizedPosition(), 0.5f, 1e-5);
    const UIFrame content = UIRect::FrameOf(*view->content->gameObject);
    // Half of 1600 is 800, so the content's left edge goes from 70 to -730.
    EXPECT_NEAR(content.x, 70 - 0.5f * kHiddenPixels, 0.01f);
    Frames(30);
    EXPECT_NEAR(view->NormalizedPosition(), 0.5f, 1e-5); // no velocity, no drift

    // Past the end it is placed there, and the elastic end brings it back.
    view->SetNormalizedPosition(1.25f);
    EXPECT_NEAR(view->NormalizedPosition(), 1.25f, 1e-5);
    // No finger is involved: the pull back works on a position set from code as well.
    Frames(60);
    EXPECT_NEAR(view->NormalizedPosition(), 1, 1e-4);
}

TEST_F(UIScrollViewTest, HidingMidDragEndsTheDragAndStopsTheView) {
    Grab(mid);
    DragTo({mid.x - 10, mid.y}, {mid.x - 100, mid.y}, 3);
    page->SetActive(false);
    // Checked before the next frame, so the end must be reported while the page is being hidden.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    Up({mid.x - 100, mid.y});
    page->SetActive(true);
    Frames(3);
    // Neither the release while hidden nor showing the page again may add a third event.
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(view->IsDragging());
    // The speed built up by the drag is dropped, or the view would glide off when shown again.
    EXPECT_EQ(view->Velocity().x, 0);
}

TEST_F(UIScrollViewTest, ItemsOutsideTheViewportAreNotHit) {
    UIButton* far = UIBuilder::AddButton(view->content->gameObject, "Far", "",
                                         UILayout::At({0, 0.5f}, {900, 0}, {200, 200}, {0, 0.5f}));
    Frames();
    // 900 reference pixels into the content the button starts 450 screen pixels right of the
    // viewport's left edge (70): outside the 400-pixel viewport, still inside the play area.
    EXPECT_EQ(UISystem::Raycast({70 + 455, 480}), nullptr);
    // 900 of 3200 hidden reference pixels scroll the content by 450 on screen. The button then
    // spans 70 to 170, and x 90 is on it.
    view->SetNormalizedPosition(900.0f / 3200.0f);
    EXPECT_EQ(UISystem::Raycast({70 + 20, 480}), far->gameObject);
}

} // namespace
