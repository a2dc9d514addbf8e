#pragma once
// Who repeats the frame: the desktop in a plain loop, the browser once per animation frame.
#include <functional>

namespace eng {

class HostLoop {
  public:
    // Calls frame until it returns false. On the desktop Run then returns. In the browser Run never
    // returns: it hands frame to the page's animation-frame callback and unwinds to the page. The
    // unwinding runs the destructors of the callers' locals (WebAssembly exceptions), so all that
    // frame uses must live on the heap, owned by frame or by the page; when frame returns false the
    // callbacks stop.
    static void Run(std::function<bool()> frame);
    // True when Run hands the loop to a host that paces it (the browser): callers must not wait
    // between frames themselves.
    static bool HostPaced();
};

} // namespace eng
