/*
 * Builds a software SDL renderer over a surface it owns, so drawing lands in ordinary memory.
 * Create checks the size before allocating, then makes the surface and the renderer on top of it,
 * and the destructor undoes both in reverse.
 */
#include "platform/render/OffscreenTarget.h"

#include "platform/engine/Log.h"

#include <SDL.h>

#include <string>

namespace eng {

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int w, int h) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
        Log::Error("Renderer: offscreen size " + size + " is outside 1.." + std::to_string(kMaxTextureSide));
        return nullptr;
    }
    // From here an early return needs no cleanup: the destructor frees whichever part was made.
    std::unique_ptr<OffscreenTarget> target(new OffscreenTarget());
    target->_surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target->_surface) {
        Log::Error("Renderer: cannot make a " + size + " offscreen surface (" + SDL_GetError() + ")");
        return nullptr;
    }
    target->_renderer = SDL_CreateSoftwareRenderer(target->_surface);
    if (!target->_renderer) {
        Log::Error(std::string("Renderer: cannot make the software renderer (") + SDL_GetError() + ")");
        return nullptr;
    }
    target->_software = true;
    return target;
}

OffscreenTarget::~OffscreenTarget() {
    // The renderer draws into the surface: it goes first.
    if (_renderer) SDL_DestroyRenderer(_renderer);
    // The base destructor runs next and destroys a non-null renderer, so this prevents a second
    // destroy.
    _renderer = nullptr;
    if (_surface) SDL_FreeSurface(_surface);
}

void OffscreenTarget::Present(const std::vector<PixelRect>*) { SDL_RenderPresent(_renderer); }

} // namespace eng
