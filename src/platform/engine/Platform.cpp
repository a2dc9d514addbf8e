#include "platform/engine/Platform.h"

#include <SDL.h>
#include <malloc.h>

#include "platform/engine/Log.h"

namespace eng {
namespace {
std::string g_lastUrl;
int g_reclaims = 0;
bool g_headless = true;
} // namespace

void Platform::OpenURL(const std::string& url) {
    g_lastUrl = url;
    if (g_headless) {
        Log::Info("open url (headless, not opened): " + url);
        return;
    }
    // Only web addresses: never hand the system opener a local path or another scheme.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Error("open url refused, not a web address: " + url);
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) Log::Error(std::string("open url failed: ") + SDL_GetError());
}

const std::string& Platform::LastOpenedURL() { return g_lastUrl; }

void Platform::ReclaimMemory() {
    ++g_reclaims;
    malloc_trim(0);
}

int Platform::ReclaimCount() { return g_reclaims; }
void Platform::SetHeadless(bool headless) { g_headless = headless; }

} // namespace eng
