#pragma once
// The desktop driver's pacing between frames. Vsync paces us where the driver has it; otherwise
// this keeps to Time's requested frame rate on a fixed schedule, so one slow frame does not shift
// every later one. Hosts that pace the loop themselves (a browser) do not use it.
#include <chrono>

namespace eng {

class FramePacer {
  public:
    // Waits until the next frame is due. Returns at once when no frame rate is requested.
    void Wait();

  private:
    std::chrono::steady_clock::time_point _deadline = std::chrono::steady_clock::now();
};

} // namespace eng
