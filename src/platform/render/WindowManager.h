#pragma once
// What stands between the game's window and the display. Full screen is something a window manager
// does for a window: with none running (a bare X server, a kiosk, Xvfb), SDL reports the window at
// the display's size while it stays as it was, so the game must size the window itself.

namespace eng {

class WindowManager {
  public:
    // True when the window is on X11 and no window manager announces itself there; false when one
    // does, on any other video driver, and when it cannot be told.
    static bool Missing(void* sdlWindow);
};

} // namespace eng
