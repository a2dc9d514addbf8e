// The one-finger input the game steers by: touches fed between frames, keys, and the arrow keys'
// virtual finger.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "support/CaseNames.h"
#include "support/EngineFixture.h"

namespace {

using eng::Input;
using eng::Key;
using eng::TouchPhase;
using eng::Vec2;

// Advances the input alone, without running the scene. Fingers and keys set beforehand take effect
// in the touches and key states read after this call.
void NextFrame() { Input::BeginFrame(EngineFixture::kFrame); }

// The index is the touch's place in this frame's list, while the id names the finger; the two need
// not agree.
void ExpectTouch(int index, int id, Vec2 position, Vec2 delta, TouchPhase phase) {
    const eng::Touch t = Input::GetTouch(index);
    EXPECT_EQ(t.fingerId, id);
    EXPECT_FLOAT_EQ(t.position.x, position.x);
    EXPECT_FLOAT_EQ(t.position.y, position.y);
    EXPECT_FLOAT_EQ(t.deltaPosition.x, delta.x);
    EXPECT_FLOAT_EQ(t.deltaPosition.y, delta.y);
    EXPECT_EQ(t.phase, phase);
}

// The engine fixture gives each test a cleared input state.
using InputTouchTest = EngineFixture;

// Scaling turns (100, 200) into (75, 150) with no movement reported. The position that movement is
// measured from has to be scaled too, or this frame would show a move of (-25, -50).
TEST_F(InputTouchTest, AResizedPlayAreaMovesNoFinger) {
    Input::SetFinger(1, true, {100, 200});
    NextFrame();
    Input::ScaleFingers({0.75f, 0.75f});
    NextFrame();
    ExpectTouch(0, 1, {75, 150}, {0, 0}, TouchPhase::Stationary);
}

TEST_F(InputTouchTest, FingerReportsPositionAndMovementSinceLastFrame) {
    NextFrame();
    EXPECT_EQ(Input::TouchCount(), 0);

    Input::SetFinger(0, true, {100, 200});
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    ExpectTouch(0, 0, {100, 200}, {0, 0}, TouchPhase::Began);

    Input::SetFinger(0, true, {130, 180});
    NextFrame();
    ExpectTouch(0, 0, {130, 180}, {30, -20}, TouchPhase::Moved);

    NextFrame(); // not fed: still down where it was
    ExpectTouch(0, 0, {130, 180}, {0, 0}, TouchPhase::Stationary);

    // Several moves between two frames add up to one movement.
    Input::SetFinger(0, true, {140, 180});
    // Movement is measured from the last frame's position, not from the last call: (160, 190) less
    // (130, 180) is (30, 10).
    Input::SetFinger(0, true, {160, 190});
    NextFrame();
    ExpectTouch(0, 0, {160, 190}, {30, 10}, TouchPhase::Moved);

    // Lifting reports Ended once, with the last movement, then the finger is gone.
    Input::SetFinger(0, false, {170, 190});
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    ExpectTouch(0, 0, {170, 190}, {10, 0}, TouchPhase::Ended);
    NextFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    Input::SetFinger(0, false, {0, 0}); // lifting a finger that is not down does nothing
    NextFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    ExpectTouch(5, 0, {0, 0}, {0, 0}, TouchPhase::Began); // out of range: an empty touch
}

// Fingers keep their own positions and phases, but not their index: once finger 1 has ended and
// gone, finger 2 moves from index 1 to index 0.
TEST_F(InputTouchTest, TwoFingersAreTrackedApart) {
    Input::SetFinger(1, true, {10, 10});
    Input::SetFinger(2, true, {300, 400});
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    Input::SetFinger(2, true, {320, 390});
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    ExpectTouch(0, 1, {10, 10}, {0, 0}, TouchPhase::Stationary);
    ExpectTouch(1, 2, {320, 390}, {20, -10}, TouchPhase::Moved);

    Input::SetFinger(1, false, {10, 10});
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

// One sequence of presses and lifts between two frames, with the touches it should produce. The
// phases and taps lists run in parallel, one entry per expected touch in the order reported.
struct QuickCase {
    const char* name;
    bool heldBefore;       // finger 0 down in the frame before
    std::vector<bool> fed; // SetFinger(0, down) calls between the two frames, in order
    std::vector<TouchPhase> phases;
    std::vector<bool> taps;
};
void PrintTo(const QuickCase& c, std::ostream* os) { *os << c.name; }

class InputQuickTouches : public EngineFixture, public ::testing::WithParamInterface<QuickCase> {};

// Every contact between two frames is reported: none is folded into another.
TEST_P(InputQuickTouches, EachContactBetweenTwoFramesIsReported) {
    const QuickCase& c = GetParam();
    if (c.heldBefore) {
        Input::SetFinger(0, true, {10, 10});
        NextFrame();
    }
    // The position stays the same, so only the number and order of contacts can affect the result.
    for (bool down : c.fed) Input::SetFinger(0, down, {10, 10});
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), int(c.phases.size()));
    for (int i = 0; i < Input::TouchCount(); ++i) {
        EXPECT_EQ(Input::GetTouch(i).fingerId, 0);
        EXPECT_EQ(Input::GetTouch(i).phase, c.phases[size_t(i)]) << "touch " << i;
        EXPECT_EQ(Input::GetTouch(i).tap, c.taps[size_t(i)]) << "touch " << i;
    }
    NextFrame();
    // The last call decides what remains. After {true, false, true} the finger is still down and
    // turns Stationary; after {true, false} nothing is left.
    const bool stillDown = !c.fed.empty() && c.fed.back();
    ASSERT_EQ(Input::TouchCount(), stillDown ? 1 : 0) << "ended contacts are reported once";
    if (stillDown) {
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    }
}

// A tap needs both its press and its release between the same two frames. In LiftedThenAQuickClick
// the first Ended belongs to a finger already held, so it is no tap, while the second was pressed
// and lifted within the gap and is one.
INSTANTIATE_TEST_SUITE_P(
    Feeds, InputQuickTouches,
    ::testing::Values(QuickCase{"DownAndUp", false, {true, false}, {TouchPhase::Ended}, {true}},
                      QuickCase{"TwoClicks",
                                false,
                                {true, false, true, false},
                                {TouchPhase::Ended, TouchPhase::Ended},
                                {true, true}},
                      QuickCase{"ClickThenHeld",
                                false,
                                {true, false, true},
                                {TouchPhase::Ended, TouchPhase::Began},
                                {true, false}},
                      QuickCase{"LiftedAndPressedAgain",
                                true,
                                {false, true},
                                {TouchPhase::Ended, TouchPhase::Began},
                                {false, false}},
                      QuickCase{"LiftedThenAQuickClick",
                                true,
                                {false, true, false},
                                {TouchPhase::Ended, TouchPhase::Ended},
                                {false, true}},
                      QuickCase{"HeldAndLifted", true, {false}, {TouchPhase::Ended}, {false}}),
    CaseName());

// A behaviour reads the touch fed before the frame, in that frame's Update.
class TouchReader : public eng::Behaviour {
  public:
    // Starts at -1 so that an Update that never ran cannot pass for one that saw no touches.
    int count = -1;
    Vec2 delta;
    void Update() override {
        count = Input::TouchCount();
        delta = count > 0 ? Input::GetTouch(0).deltaPosition : Vec2{};
    }
};

// Step runs the whole frame, so this checks the order inside it: a finger set before the step has
// to be visible to Update in that same step. Were input polled after Update, the count would still
// be 0 on the second step.
TEST_F(InputTouchTest, FrameLoopPollsInputBeforeUpdate) {
    auto* reader = GetScene().CreateObject("reader")->AddComponent<TouchReader>();
    Step();
    EXPECT_EQ(reader->count, 0);
    Input::SetFinger(0, true, {50, 50});
    Step();
    EXPECT_EQ(reader->count, 1);
    Input::SetFinger(0, true, {45, 60});
    Step();
    // From (50, 50) to (45, 60) the movement is (-5, 10).
    EXPECT_FLOAT_EQ(reader->delta.x, -5);
    EXPECT_FLOAT_EQ(reader->delta.y, 10);
}

using InputKeyTest = EngineFixture;

// GetKeyDown tells of a press that came since the last frame, GetKey of the state at the end of
// the feeding. The two can differ either way: a held key is only GetKey, and a key pressed and
// released between frames is only GetKeyDown.
TEST_F(InputKeyTest, KeyDownIsThisFrameOnlyWhileHeldLasts) {
    Input::SetKey(Key::Space, true);
    NextFrame();
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));

    Input::SetKey(Key::Space, true); // a repeat while held is not a new press
    NextFrame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));

    Input::SetKey(Key::Space, false);
    NextFrame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_FALSE(Input::GetKey(Key::Space));

    // Pressed and released between two frames: still one press.
    Input::SetKey(Key::P, true);
    Input::SetKey(Key::P, false);
    NextFrame();
    EXPECT_TRUE(Input::GetKeyDown(Key::P));
    EXPECT_FALSE(Input::GetKey(Key::P));
    NextFrame();
    EXPECT_FALSE(Input::GetKeyDown(Key::P));
}

// A held arrow key appears as an ordinary touch, with the same phases as a real finger, so code
// that reads touches needs no separate path for the keyboard.
TEST_F(InputKeyTest, ArrowKeysSlideAVirtualFinger) {
    Input::SetKeyboardSlideSpeed(600); // 10 pixels a frame
    Input::SetKey(Key::Right, true);
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The first frame only puts the finger down; the sliding starts with the frame after it.
    for (int i = 0; i < 3; ++i) {
        NextFrame();
        ASSERT_EQ(Input::TouchCount(), 1);
        EXPECT_NEAR(Input::GetTouch(0).deltaPosition.x, 10, 1e-3);
        EXPECT_EQ(Input::GetTouch(0).deltaPosition.y, 0);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    }

    // Both arrows cancel out: the finger lifts.
    Input::SetKey(Key::Left, true);
    NextFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    NextFrame();
    EXPECT_EQ(Input::TouchCount(), 0);

    // With Right released, Left counts alone and a new contact starts without another key press.
    // The frame after this call is the one that puts the finger down, so the leftward moves are
    // checked from the next one on.
    Input::SetKey(Key::Right, false);
    NextFrame();
    for (int i = 0; i < 3; ++i) {
        NextFrame();
        ASSERT_EQ(Input::TouchCount(), 1);
        EXPECT_NEAR(Input::GetTouch(0).deltaPosition.x, -10, 1e-3);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    }
    // Releasing the last arrow lifts the finger: Ended for one frame, then no touch at all.
    Input::SetKey(Key::Left, false);
    NextFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    NextFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

} // namespace
