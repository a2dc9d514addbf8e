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
namespace {
int g_count = 0;
int g_last = 0;
} // namespace

void Vibration::Pulse(int milliseconds) {
    const int ms = std::clamp(milliseconds, 1, 1000);
    ++g_count;
    g_last = ms;
#ifdef __EMSCRIPTEN__
    qb_vibrate(ms);
#endif
}

int Vibration::Count() { return g_count; }
int Vibration::LastMilliseconds() { return g_last; }

} // namespace eng
