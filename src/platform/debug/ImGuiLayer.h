#pragma once
// The immediate-mode GUI over the game (the log console draws with it), without ImGui types in
// its interface. Attach() puts it on an engine that has a renderer (window or offscreen): it sees
// SDL events first through the engine's event hook and adds an overlay that, once per drawn frame,
// begins a GUI frame, runs every registered GUI pass and draws the result over what was drawn
// before it. Without a renderer (headless without drawing) nothing is attached, the layer stays
// inactive and every call below is a harmless no-op.
//
// Coordinates are output pixels, x right and y down, origin at the top-left of the output (the
// same space as Renderer), also on high-DPI windows.
#include <functional>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Math.h"

namespace eng {

class Engine;

// A rectangle in pixels: top-left corner and size.
struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const GuiRect&) const = default;
};

// A caption and the tooltip shown while the pointer rests on its control (empty: none).
struct GuiContent {
    std::string text;
    std::string tooltip;
};

class ImGuiLayer {
  public:
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // Installs the layer on the engine (after Init): takes the engine's event hook slot and adds
    // an overlay drawn after the overlays added before it. The overlay owns the layer, so it is
    // shut down with the engine's overlays, before the renderer goes. False, and nothing
    // installed, without a renderer or while another layer is attached.
    static bool Attach(Engine& engine);
    // A layer is attached and its GUI context exists.
    static bool Active();

    // GUI passes run once per drawn frame, in the order added, inside the frame; the facade below
    // is only live inside them. Returns a token for RemoveGuiPass (never 0). Passes may be added
    // and removed while no layer exists; a pass removed during a frame is not run again.
    static int AddGuiPass(std::function<void()> pass);
    static void RemoveGuiPass(int token);
    static size_t GuiPassCount();

    // Offscreen runs have no mouse: tests place one here (output pixels, left button). Ignored
    // when the layer draws into a window, which reads the real mouse.
    static void InjectMouse(Vec2 position, bool leftDown);
    // The GUI has the pointer over one of its windows or holds a drag (as of the last frame).
    static bool WantsMouse();

    // --- Facade, for GUI passes ---

    // A window with a title bar at `rect`, identified by `id` (stable across frames, title may
    // change). `content` draws its inside with the calls below and gets the id. The window is not
    // moved by the GUI itself: it is moved by dragging a region made with DragWindow, and the
    // returned rectangle is `rect` moved by that drag (store it to keep the move).
    static GuiRect Window(int id, const GuiRect& rect, const std::string& title,
                          const std::function<void(int id)>& content);
    // A scroll view filling the window's remaining width and height, less `rowsBelow` rows of
    // controls under it. `position` is the scroll offset in pixels (x right, y down); the
    // position after this frame's wheel or scroll-bar input is returned. Pair with EndScroll.
    static Vec2 BeginScroll(Vec2 position, int rowsBelow = 1);
    static void EndScroll();
    // One line of text in that colour (text is drawn as is: no format characters).
    static void Label(const std::string& text, Color color);
    // `count` rows of one line each (line(i) draws row i with Label), of which only those in the
    // scroll view's visible part are asked for: a long list costs what fits on the screen.
    static void ClippedLines(size_t count, const std::function<void(size_t index)>& line);
    // Labels drawn in the last GUI frame (how much a list really drew).
    static size_t LabelsDrawnLastFrame();
    // True in the frame the button was clicked.
    static bool Button(const std::string& label, const std::string& tooltip);
    // An on/off box with its caption, as wide as its caption (it does not stretch). Stores a
    // click's new state in `value`; true when it changed.
    static bool Toggle(const std::string& label, const std::string& tooltip, bool& value);
    // The next control goes to the right of the last one instead of under it.
    static void SameLine();
    // Makes `region` (window coordinates; clipped to the window, so a huge width means "any
    // width") a handle that drags the current window. Call it last in the window's content.
    static void DragWindow(const GuiRect& region);

  private:
    struct Impl;
    ImGuiLayer();
    static Impl* Live();       // the attached layer's state, or null
    static Impl* LiveWindow(); // ... when inside a Window's content
    void DrawFrame();
    bool HandleEvent(const void* sdlEvent);
    Impl* _impl;
};

} // namespace eng
