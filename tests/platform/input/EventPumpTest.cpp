// SDL's own events, as the desktop and the browser deliver them, through the window's event pump
// into the input layer: a press and release that arrive together still make a tap, for the mouse
// and for touch, however many arrive before a frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/input/EventPump.h"
#include "platform/input/Input.h"
#include "platform/render/Window.h"
#include "support/CaseNames.h"

namespace {

using eng::Input;
using eng::TouchPhase;

// A press and its release share one position, so no movement comes between them. A which of 0
// marks a real mouse; SDL uses a special id for mouse events it makes out of touches.
SDL_Event Mouse(Uint32 type, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = 0;
    e.button.x = 100;
    e.button.y = 200;
    return e;
}
// SDL gives finger positions as fractions of the window, so 0.5 is its middle. The id is what
// pairs a release with its press.
SDL_Event Finger(Uint32 type, SDL_FingerID id = 3) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    return e;
}

struct PumpCase {
    const char* name;
    std::vector<SDL_Event> events;
    int taps; // touches reported as taps in the next frame
};
void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }

// SDL's event queue and the Input state are shared by the whole process, so each case starts and
// ends with the input cleared and gets a window of its own.
class EventPumpClicks : public ::testing::TestWithParam<PumpCase> {
  protected:
    void SetUp() override {
        window = eng::Window::Create("pump", 540, 960);
        ASSERT_NE(window, nullptr);
        Input::Clear();
        // Creating the window can queue events of its own. Flushing after it leaves only the
        // case's events to pump.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        Input::Clear();
        window.reset();
    }
    std::unique_ptr<eng::Window> window;
};

// Events go the whole way: queued in SDL, fed to Input by Pump, then turned into the frame's
// touches by BeginFrame. Everything is queued before the single Pump, so each press and release
// falls between the same two frames.
TEST_P(EventPumpClicks, APressAndReleaseInOneFrameIsATap) {
    // Copied because SDL_PushEvent takes a non-const pointer. It returns 1 when the event was
    // queued, and 0 when a filter dropped it.
    for (SDL_Event e : GetParam().events) ASSERT_EQ(SDL_PushEvent(&e), 1);
    eng::EventPump pump;
    ASSERT_TRUE(pump.Pump(*window, {}));
    Input::BeginFrame(1.0f / 60.0f);
    int taps = 0;
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const eng::Touch t = Input::GetTouch(i);
        if (t.tap) {
            EXPECT_EQ(t.phase, TouchPhase::Ended);
            ++taps;
        }
    }
    EXPECT_EQ(taps, GetParam().taps);
    // A tap is already over when it is reported, so the next frame has to be empty.
    Input::BeginFrame(1.0f / 60.0f);
    EXPECT_EQ(Input::TouchCount(), 0) << "nothing is left down";
}

// Repeated clicks count one by one, so three pairs give three taps and not one. In
// TwoFingersTapping the contacts overlap (1 down, 2 down, 1 up, 2 up), which gives two taps only
// if each release is matched by finger id.
INSTANTIATE_TEST_SUITE_P(
    Events, EventPumpClicks,
    ::testing::Values(
        PumpCase{"MouseClick", {Mouse(SDL_MOUSEBUTTONDOWN), Mouse(SDL_MOUSEBUTTONUP)}, 1},
        PumpCase{"ThreeMouseClicks",
                 {Mouse(SDL_MOUSEBUTTONDOWN), Mouse(SDL_MOUSEBUTTONUP), Mouse(SDL_MOUSEBUTTONDOWN),
                  Mouse(SDL_MOUSEBUTTONUP), Mouse(SDL_MOUSEBUTTONDOWN), Mouse(SDL_MOUSEBUTTONUP)},
                 3},
        PumpCase{"RightButtonIsNoFinger",
                 {Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT)},
                 0},
        PumpCase{"Tap", {Finger(SDL_FINGERDOWN), Finger(SDL_FINGERUP)}, 1},
        PumpCase{"TwoTaps",
                 {Finger(SDL_FINGERDOWN), Finger(SDL_FINGERUP), Finger(SDL_FINGERDOWN), Finger(SDL_FINGERUP)},
                 2},
        PumpCase{"TwoFingersTapping",
                 {Finger(SDL_FINGERDOWN, 1), Finger(SDL_FINGERDOWN, 2), Finger(SDL_FINGERUP, 1),
                  Finger(SDL_FINGERUP, 2)},
                 2}),
    CaseName());

} // namespace
