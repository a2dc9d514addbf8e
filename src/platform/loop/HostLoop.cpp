#include "platform/loop/HostLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
namespace {
std::function<bool()>& Frame() {
    static std::function<bool()> frame;
    return frame;
}
void OneFrame() {
    if (!Frame()()) emscripten_cancel_main_loop();
}
} // namespace

void HostLoop::Run(std::function<bool()> frame) {
    Frame() = std::move(frame);
    // 0: the browser's animation frames pace the loop. 1: unwind to the page now (the callers'
    // locals are destroyed on the way; frame keeps what it needs).
    emscripten_set_main_loop(OneFrame, 0, 1);
}

bool HostLoop::HostPaced() { return true; }
#else
// By value for the browser's sake, which keeps the frame; here it is only called.
void HostLoop::Run(std::function<bool()> frame) { // NOLINT(performance-unnecessary-value-param)
    while (frame()) {
    }
}

bool HostLoop::HostPaced() { return false; }
#endif

} // namespace eng
