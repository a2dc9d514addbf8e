#pragma once
// The game's desktop window: resizable, high-DPI aware. Events are polled by the input layer, which
// reaches the SDL window through SdlWindow(). Destroy every Renderer made for a window before it.
#include <memory>
#include <string>

namespace eng {

class Window {
  public:
    // Null, with one error line, when SDL's video cannot start or the window cannot be made.
    // w and h are the requested size in screen coordinates (pixels on a display without scaling);
    // a size larger than the display's usable area is shrunk to fit it, keeping its shape.
    static std::unique_ptr<Window> Create(const std::string& title, int w, int h);
    // The requested size shrunk, keeping its shape, to fit within `maxW` x `maxH` (unchanged when it
    // fits or when the bounds are unknown, 0).
    static void FitWithin(int& w, int& h, int maxW, int maxH);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Between windowed and borderless full screen on the current display. Leaving full screen
    // puts back the windowed size itself: without a window manager nobody else does, and SDL would
    // go on reporting the full-screen size. Without a window manager the window is instead made
    // borderless and sized to the display by hand, so it really has the size the game lays out for.
    void ToggleFullscreen();
    bool Fullscreen() const;

    // Drawable size in pixels (larger than the window size on high-DPI displays).
    int PixelWidth() const;
    int PixelHeight() const;

    // The SDL_Window, opaque, for platform code (event pump, log console, renderer).
    void* SdlWindow() const { return _sdlWindow; }

  private:
    explicit Window(void* sdlWindow) : _sdlWindow(sdlWindow) {}
    void* _sdlWindow = nullptr;
    void ToggleByHand();
    int _windowedW = 0, _windowedH = 0; // the size before full screen
    int _windowedX = 0, _windowedY = 0; // and its place, for full screen by hand
    bool _byHand = false;               // full screen made by sizing the window ourselves
};

} // namespace eng
