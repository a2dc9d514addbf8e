#include "platform/render/Texture.h"

#include <SDL.h>

#include <utility>

namespace eng {

Texture::Texture(void* sdlTexture, int width, int height, std::weak_ptr<void> rendererAlive)
    : _sdlTexture(sdlTexture), _width(width), _height(height), _rendererAlive(std::move(rendererAlive)) {}

Texture::~Texture() {
    // A handle kept past its renderer must not touch the texture SDL already destroyed with it.
    if (_sdlTexture && Valid()) SDL_DestroyTexture(static_cast<SDL_Texture*>(_sdlTexture));
}

} // namespace eng
