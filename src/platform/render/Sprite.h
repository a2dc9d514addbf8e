#pragma once
// A sprite: SVG art with its size in world units at scale 1. The renderer rasterises it at the
// pixel size the screen needs, so art stays sharp at any window size.
#include <memory>
#include <string>

namespace eng {

struct Sprite {
    std::string name;
    std::string svg; // SVG source
    float width = 1; // world units
    float height = 1;
};
using SpriteRef = std::shared_ptr<const Sprite>;

inline SpriteRef MakeSprite(std::string name, std::string svg, float width, float height) {
    return std::make_shared<const Sprite>(Sprite{std::move(name), std::move(svg), width, height});
}

} // namespace eng
