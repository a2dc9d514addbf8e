#pragma once
// Routes the finger to the screen-space controls and draws them.
//
// Input: once per frame (the first shown Canvas's Update calls Update; further calls in the same
// frame do nothing) one finger is followed from its first touch to its release. Fingers with a
// negative id (the arrow keys' virtual finger) are left to the game. The touch goes to the topmost
// raycast target under it: canvases in descending sorting order, and inside a canvas the last drawn
// first; hidden objects and points outside a clipping viewport are never hit. See UIPointerTarget
// for how presses, clicks and drags reach the controls.
//
// Drawing: the program adds, once, after creating the engine:
//     engine.AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
#include "platform/engine/Math.h"

namespace eng {

class Canvas;
class GameObject;
class Renderer;

class UISystem {
  public:
    static void Update();
    // Every shown canvas in ascending sorting order (ties: creation order), clipped to the play area.
    static void Draw(Renderer& renderer);

    // True from the frame a touch went down on a raycast target through the frame it is released,
    // so the game can ignore steering touches that began on a control. Correct in the touch's first
    // frame even when asked before the canvases have routed input.
    static bool PointerOverUI();

    // The canvas object a touch new in this frame pressed on, when it was routed (the control it hit
    // may have gone since: a tap that closed its page), or null.
    static GameObject* PressedCanvas(int fingerId);
    // The topmost raycast-target object at a play-area point (pixels, bottom-left origin), or null.
    static GameObject* Raycast(Vec2 screen);
    // Play-area pixels (bottom-left origin) to the canvas's reference pixels (bottom-left origin), and back.
    static Vec2 ScreenToCanvas(const Canvas& canvas, Vec2 screen);
    static Vec2 CanvasToScreen(const Canvas& canvas, Vec2 canvasPoint);

    // The play area was resized by `scale`: the finger followed keeps its press where it was on the
    // screen (a tap across a resize is still a tap, not a drag).
    static void ScalePointer(Vec2 scale);
    // Forgets the finger being followed without telling any control. The last canvas going calls it.
    static void Reset();
};

} // namespace eng
