#include "platform/render/WindowTarget.h"

#include "platform/engine/Log.h"
#include "platform/render/Damage.h"
#include "platform/render/RendererChoice.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace eng {

std::unique_ptr<WindowTarget> WindowTarget::Create(SDL_Window* window) {
    std::unique_ptr<WindowTarget> target(new WindowTarget(window));
    // Without this SDL shows a software frame through a hidden OpenGL texture, which without a GPU
    // (Mesa's CPU rasteriser) costs most of the frame, a tenth of a second of start-up and tens of
    // megabytes; the plain window framebuffer is far cheaper. An accelerated renderer is not
    // affected, and the environment variable still overrides it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    target->_renderer = RendererChoice::CreateFor(window);
    if (!target->_renderer) {
        Log::Error(std::string("Renderer: cannot make a renderer for the window (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(target->_renderer, &info) == 0) {
        Log::Info(std::string("Renderer: using ") + (info.name ? info.name : "?"));
        target->_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return target;
}

SDL_Surface* WindowTarget::Surface() const { return _software ? SDL_GetWindowSurface(_window) : nullptr; }

void WindowTarget::Present(const std::vector<PixelRect>* changed) {
    if (!_software || !changed) {
        SDL_RenderPresent(_renderer);
        return;
    }
    // SDL's software present sends the whole window surface to the display (about a millisecond
    // at 1080x1920 for a still frame); only what changed needs to go.
    SDL_RenderFlush(_renderer);
    if (changed->empty()) return;
    std::vector<SDL_Rect> rects;
    rects.reserve(changed->size());
    for (const PixelRect& r : *changed) rects.push_back({r.x, r.y, r.w, r.h});
    if (SDL_UpdateWindowSurfaceRects(_window, rects.data(), int(rects.size())) != 0)
        SDL_RenderPresent(_renderer);
}

} // namespace eng
