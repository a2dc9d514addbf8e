#include "platform/engine/Platform.h"

#include <SDL.h>

#include <algorithm>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/engine/Log.h"
#include "platform/engine/compat/Heap.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A new tab, so the game's page stays where it was; noopener keeps the store page from reaching it.
EM_JS(void, qb_open_in_new_tab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
// Into buf (size bytes): the length written, or the length needed when buf is too small.
EM_JS(int, qb_page_address, (char* buf, int size), {
    var a = location.origin + location.pathname;
    var n = lengthBytesUTF8(a);
    if (n < size) stringToUTF8(a, buf, size);
    return n;
});
#endif

namespace eng {
namespace {
struct PlatformState {
    std::string lastUrl;
    int reclaims = 0;
    bool deferReclaims = false, reclaimPending = false;
    bool headless = true; // set by the engine
};
PlatformState& S() {
    static PlatformState state;
    return state;
}
} // namespace

void Platform::OpenURL(const std::string& url) {
    S().lastUrl = url;
    if (S().headless) {
        Log::Info("open url (headless, not opened): " + url);
        return;
    }
    // Only web addresses: never hand the system opener a local path or another scheme.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Error("open url refused, not a web address: " + url);
        return;
    }
#ifdef __EMSCRIPTEN__
    // window.open gives null for noopener even when it opened the tab, so only log what was asked.
    qb_open_in_new_tab(url.c_str());
    Log::Info("open url in a new tab: " + url);
#else
    if (SDL_OpenURL(url.c_str()) != 0) Log::Error(std::string("open url failed: ") + SDL_GetError());
#endif
}

const std::string& Platform::LastOpenedURL() { return S().lastUrl; }

std::string Platform::PageAddress() {
#ifdef __EMSCRIPTEN__
    std::string address(256, '\0');
    int n = qb_page_address(address.data(), int(address.size()));
    if (n >= int(address.size())) {
        address.assign(size_t(n) + 1, '\0');
        n = qb_page_address(address.data(), int(address.size()));
    }
    address.resize(size_t(std::max(0, std::min(n, int(address.size()) - 1))));
    return address;
#else
    return {};
#endif
}

void Platform::ReclaimMemory() {
    ++S().reclaims;
    if (S().deferReclaims)
        S().reclaimPending = true;
    else
        compat::TrimHeap();
}

void Platform::DeferReclaims(bool defer) {
    S().deferReclaims = defer;
    if (!defer) ReclaimIfPending();
}

void Platform::ReclaimIfPending() {
    if (!S().reclaimPending) return;
    S().reclaimPending = false;
    compat::TrimHeap();
}

bool Platform::ReclaimPending() { return S().reclaimPending; }
int Platform::ReclaimCount() { return S().reclaims; }
void Platform::SetHeadless(bool headless) { S().headless = headless; }

bool Platform::InBrowser() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

void Platform::LowerThisThreadsPriority() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
#endif
}

void Platform::IdleThisThread() {
#ifdef __linux__
    const sched_param none{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0) return;
#endif
    LowerThisThreadsPriority();
}

bool Platform::HasThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

} // namespace eng
