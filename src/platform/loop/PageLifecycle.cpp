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
// Runs from the browser's event, between frames: no frame is in progress. A hidden tab gets no
// animation frames, so waiting for the next frame's events would pause only on return.
// The watched engine comes as the callback's user data.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* watched) {
    auto* engine = static_cast<Engine*>(watched);
    if (!engine) return EM_FALSE;
    if (e->hidden) {
        Log::Info("page hidden: pausing");
        if (engine->onFocusChanged) engine->onFocusChanged(false);
        AudioSystem::Get().SetPaused(true);
    } else {
        AudioSystem::Get().SetPaused(false);
    }
    return EM_FALSE;
}
} // namespace

void PageLifecycle::Watch(Engine& engine) {
    emscripten_set_visibilitychange_callback(&engine, EM_FALSE, OnVisibility);
}

void PageLifecycle::Stop() { emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr); }
#else
void PageLifecycle::Watch(Engine&) {}
void PageLifecycle::Stop() {}
#endif

} // namespace eng
