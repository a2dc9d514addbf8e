#include "platform/loop/PageLifecycle.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>

#include "platform/audio/AudioSystem.h"
#include "platform/loop/Engine.h"
#include "platform/engine/Log.h"
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
namespace {
Engine* g_watched = nullptr;

// Runs from the browser's event, between frames: no frame is in progress. A hidden tab gets no
// animation frames, so waiting for the next frame's events would pause only on return.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!g_watched) return EM_FALSE;
    if (e->hidden) {
        Log::Info("page hidden: pausing");
        if (g_watched->onFocusChanged) g_watched->onFocusChanged(false);
        AudioSystem::Get().SetPaused(true);
    } else {
        AudioSystem::Get().SetPaused(false);
    }
    return EM_FALSE;
}
} // namespace

void PageLifecycle::Watch(Engine& engine) {
    g_watched = &engine;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void PageLifecycle::Stop() {
    if (!g_watched) return;
    g_watched = nullptr;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
}
#else
void PageLifecycle::Watch(Engine&) {}
void PageLifecycle::Stop() {}
#endif

} // namespace eng
