#pragma once
// Who repeats the frame: the desktop in a plain loop, the browser once per animation frame.
#include <functional>

namespace eng {

class HostLoop {
  public:
    // Calls frame until it returns false. On the desktop Run then returns. In the browser Run never
    // returns: it hands frame to the page's animation-frame callback and unwinds to the page, leaving
    // the caller's locals in place (they stay valid for frame); when frame returns false the callbacks
    // stop.
    static void Run(std::function<bool()> frame);
    // True when Run hands the loop to a host that paces it (the browser): callers must not wait
    // between frames themselves.
    static bool HostPaced();
};

} // namespace eng
