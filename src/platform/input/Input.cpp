/*
 * Collects finger and key changes as they are fed and turns them into one consistent picture per
 * frame. SetFinger and SetKey only record; BeginFrame then builds the touches and key presses that
 * GetTouch and GetKeyDown return until the next BeginFrame, while GetKey reads the fed state
 * directly. All of it lives in one static state without a lock, so calls must not overlap across
 * threads.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>

#include "platform/render/Screen.h"

namespace eng {
namespace {
constexpr int kKeyboardFinger = -100;

struct Finger {
    int id;
    bool down;      // fed state
    Vec2 position;  // fed position
    Vec2 lastFrame; // position at the previous frame
    bool seen;      // reported in an earlier frame
};
struct InputState {
    std::vector<Finger> fingers;
    std::vector<Touch> touches;
    std::array<bool, size_t(Key::Count)> keys{};
    std::array<bool, size_t(Key::Count)> keysLast{};
    // Latches a press until the next BeginFrame, so a key pressed and released between two frames
    // still gives one GetKeyDown.
    std::array<bool, size_t(Key::Count)> pressedSinceFrame{};
    std::array<bool, size_t(Key::Count)> downThisFrame{};
    float keyboardSpeed = 900.0f;
    float keyboardX = 0;
};
InputState& S() {
    static InputState s;
    return s;
}
// The newest contact of that finger (an older one may have been lifted since the last frame).
Finger* FindFinger(int id) {
    // New contacts are appended, so searching from the back meets the newest first. The pointer
    // goes stale once the vector grows or is erased from.
    auto& fingers = S().fingers;
    for (auto it = fingers.rbegin(); it != fingers.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}
} // namespace

int Input::TouchCount() { return int(S().touches.size()); }

Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || index >= int(t.size())) return {};
    return t[size_t(index)];
}

bool Input::GetKey(Key key) { return S().keys[size_t(key)]; }
bool Input::GetKeyDown(Key key) { return S().downThisFrame[size_t(key)]; }

void Input::SetFinger(int fingerId, bool down, Vec2 position) {
    Finger* f = FindFinger(fingerId);
    // Down, up, down between two frames leaves two entries with the same id: the first is reported
    // as a tap, the second as Began. A release with no known contact is ignored.
    if (!f || (!f->down && down)) {
        // A new contact; one lifted since the last frame is still reported first.
        if (down) S().fingers.push_back({fingerId, true, position, position, false});
        return;
    }
    f->down = down;
    f->position = position;
}

void Input::SetKey(Key key, bool down) {
    auto& s = S();
    if (down && !s.keys[size_t(key)]) s.pressedSinceFrame[size_t(key)] = true;
    s.keys[size_t(key)] = down;
}

void Input::SetKeyboardSlideSpeed(float pixelsPerSecond) { S().keyboardSpeed = pixelsPerSecond; }

void Input::BeginFrame(float unscaledDelta) {
    auto& s = S();
    for (size_t k = 0; k < s.keys.size(); ++k) {
        s.downThisFrame[k] = s.pressedSinceFrame[k];
        s.pressedSinceFrame[k] = false;
    }
    // The arrow keys act as a finger sliding sideways while held.
    const bool left = s.keys[size_t(Key::Left)], right = s.keys[size_t(Key::Right)];
    // Holding both arrows counts as holding neither and lifts the finger.
    if (left != right) {
        // At speed 900 and a delta of 0.02 the finger moves 18 reference pixels, then converted to
        // screen pixels.
        s.keyboardX += (right ? 1.0f : -1.0f) * Screen::FromReferencePixels(s.keyboardSpeed * unscaledDelta);
        SetFinger(kKeyboardFinger, true, {s.keyboardX, 0});
    } else if (FindFinger(kKeyboardFinger)) {
        SetFinger(kKeyboardFinger, false, {s.keyboardX, 0});
    }

    s.touches.clear();
    for (auto& f : s.fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        if (!f.seen) {
            // A contact already lifted at its first report goes straight to Ended with tap set,
            // and never shows Began.
            t.phase = f.down ? TouchPhase::Began : TouchPhase::Ended;
            t.tap = !f.down;
            t.deltaPosition = {};
        } else {
            t.deltaPosition = f.position - f.lastFrame;
            t.phase = !f.down ? TouchPhase::Ended
                              : (t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved);
        }
        // Must follow the delta above, which needs the previous frame's position.
        f.lastFrame = f.position;
        f.seen = true;
        s.touches.push_back(t);
    }
    // Ended fingers are reported for one frame, then forgotten.
    std::erase_if(s.fingers, [](const Finger& f) { return !f.down; });
}

int Input::KeyboardFingerId() { return kKeyboardFinger; }

// Scales the previous position too, or the next frame would report movement the finger never made.
void Input::ScaleFingers(Vec2 scale) {
    auto& s = S();
    for (Finger& f : s.fingers) {
        f.position = {f.position.x * scale.x, f.position.y * scale.y};
        f.lastFrame = {f.lastFrame.x * scale.x, f.lastFrame.y * scale.y};
    }
    s.keyboardX *= scale.x;
}

// Dropped contacts get no Ended report, and the slide speed returns to its default.
void Input::Clear() { S() = InputState{}; }

} // namespace eng
