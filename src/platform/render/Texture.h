#pragma once
// A picture on the GPU (or in the software renderer), made by a Renderer and shared by handle:
// std::shared_ptr<Texture>. Sizes are in pixels of the rasterised image.
#include <memory>

namespace eng {

class Renderer;

class Texture : public std::enable_shared_from_this<Texture> {
  public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }
    // False once the renderer that made it has gone (SDL freed the texture with it); drawing it then
    // does nothing.
    bool Valid() const { return !_rendererAlive.expired(); }
    // The SDL_Texture as an opaque pointer, for platform code (the log console); null when not valid.
    void* SdlTexture() const { return Valid() ? _sdlTexture : nullptr; }
    // Every pixel fully opaque: drawn untinted at full opacity it can be copied without blending.
    bool Opaque() const { return _opaque; }

  private:
    friend class Renderer;
    Texture(void* sdlTexture, int width, int height, std::weak_ptr<void> rendererAlive);

    void* _sdlTexture = nullptr;
    int _width = 0;
    int _height = 0;
    bool _opaque = false;
    bool _readable = false; // software renderer, streaming ARGB8888: its pixels can be read (BlendCopy)
    std::weak_ptr<void> _rendererAlive;
};

} // namespace eng
