#pragma once
// A sprite: SVG art with its size in world units at scale 1. The renderer rasterises it at the
// pixel size the screen needs, so art stays sharp at any window size.
#include <cstddef>
#include <memory>
#include <string>

namespace eng {

class Renderer;

struct Sprite {
    std::string name;
    std::string svg; // SVG source
    float width = 1; // world units
    float height = 1;
};
using SpriteRef = std::shared_ptr<const Sprite>;

// What a drawer last asked the renderer to make ahead (Renderer::Prefetch). Asking hashes the whole
// picture, so it asks once for each sprite and size, and again only after the renderer's cache has
// let something go.
class PrefetchNote {
  public:
    // True when it asked the renderer, false when there was nothing new to ask.
    bool Ask(Renderer& renderer, const Sprite& sprite, int pixelW, int pixelH);
    // Has the renderer's cache keep what was last asked for (Renderer::KeepSvg).
    void Keep(Renderer& renderer) const;

  private:
    const Sprite* _sprite = nullptr;
    int _w = 0, _h = 0;
    std::size_t _evictedAt = 0; // the renderer's eviction count then
};

inline SpriteRef MakeSprite(std::string name, std::string svg, float width, float height) {
    return std::make_shared<const Sprite>(Sprite{std::move(name), std::move(svg), width, height});
}

} // namespace eng
