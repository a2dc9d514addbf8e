#pragma once
// One-finger touch input and keys. Screen positions are pixels with the origin at the bottom-left
// of the play area. The desktop feeds it from the mouse (a drag is a finger), the arrow keys (a
// finger sliding at a fixed rate) and touch devices; tests and the autopilot inject the same way.
#include <vector>

#include "platform/engine/Math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition; // movement since the last frame, pixels
    TouchPhase phase = TouchPhase::Began;
    // Went down and up again since the last frame: reported once, as Ended, and a click or tap for
    // the controls all the same.
    bool tap = false;
};

enum class Key { Left, Right, Escape, P, F11, Space, Return, Backquote, Count };

class Input {
  public:
    static int TouchCount();
    static Touch GetTouch(int index);
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key); // went down this frame

    // Fed by back ends and tests between frames. A finger that is down keeps its position until moved.
    // Every press counts, however short: a press lifted before the next frame is reported as a tap,
    // and a finger lifted and put down again between two frames is reported twice in that frame (its
    // old contact ended, then the new one), so no click is lost to a fast hand or a slow frame.
    static void SetFinger(int fingerId, bool down, Vec2 position);
    static void SetKey(Key key, bool down);
    // Arrow keys slide a virtual finger by this many reference pixels per second (see Screen), so
    // they steer at the same pace in any window.
    static void SetKeyboardSlideSpeed(float pixelsPerSecond);
    // The id of the virtual finger the arrow keys slide (a recording leaves it out: it is made again
    // from the keys).
    static int KeyboardFingerId();
    // The play area was resized by `scale`: the fingers down are where they were on the screen, so
    // the next frame sees no movement that the finger did not make.
    static void ScaleFingers(Vec2 scale);
    // Turns the fed state into this frame's touches; called once per frame by the engine.
    static void BeginFrame(float unscaledDelta);
    static void Clear();
};

} // namespace eng
