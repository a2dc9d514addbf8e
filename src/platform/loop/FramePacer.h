#pragma once
// The desktop driver's pacing between frames. Vsync paces us where the driver has it; otherwise
// this keeps to the given frame rate (the display's, Engine::DisplayRate) on a fixed schedule, so
// one slow frame does not shift every later one. Hosts that pace the loop themselves (a browser)
// do not use it.
#include <chrono>

namespace eng {

class FramePacer {
  public:
    // Waits until the next frame at `fps` frames a second is due. Returns at once for 0 or less.
    void Wait(int fps);

  private:
    std::chrono::steady_clock::time_point _deadline = std::chrono::steady_clock::now();
};

} // namespace eng
