#include "platform/engine/Vibration.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Browsers without it (desktops, some phones) have no navigator.vibrate, or ignore the call.
EM_JS(void, qb_vibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});
#endif

namespace eng {

void Vibration::Pulse(int milliseconds) {
    const int ms = std::clamp(milliseconds, 1, 1000);
    ++_count;
    _last = ms;
#ifdef __EMSCRIPTEN__
    qb_vibrate(ms);
#endif
}

int Vibration::Count() { return _count; }
int Vibration::LastMilliseconds() { return _last; }

} // namespace eng
