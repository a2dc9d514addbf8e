#pragma once
// The renderer's texts: which rendering of a text a draw copies, and at what size. Renderings are
// FontCache's (one white texture per text, font size, weight and alignment); here it is decided
// which font size to render at, so that a caption drawn at one height is copied unscaled and a
// text whose height changes every frame (a pulse, a zoom) reuses a few cached renderings instead
// of rasterising a new one each frame. Renderer.h documents each request.
#include "platform/render/FontCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

class TextCache {
  public:
    explicit TextCache(FontCache::TextureMaker makeTexture);

    // What a draw copies: the texture and the size to draw it at, in pixels.
    struct Pick {
        std::shared_ptr<Texture> texture;
        float w = 0, h = 0;
    };
    // False (nothing to draw) without a font, for a bad height or when rendering fails.
    bool Choose(const std::string& utf8, float pixelHeight, TextAlign align, bool bold, bool reuseNearest,
                Pick& pick);
    bool Prepare(const std::string& utf8, float pixelHeight, bool bold, TextAlign align);
    void Measure(const std::string& utf8, float pixelHeight, bool bold, float& w, float& h);
    bool SetFontFiles(const std::string& regularPath, const std::string& boldPath);
    // Counts frames, for the age of a rendering; `step` is the game's step the frame shows.
    void BeginFrame(std::uint64_t step) {
        _fonts->BeginFrame();
        _step = step;
    }

    bool HasFont() const { return _fonts->HasFont(); }
    std::size_t CachedTextCount() const { return _fonts->CachedTextCount(); }
    std::size_t CachedTextBytes() const { return _fonts->CachedTextBytes(); }
    std::size_t Capacity() const { return _fonts->Capacity(); }

  private:
    // Whether the text was drawn at this very height at an earlier step too (it has settled).
    bool Settled(const std::string& utf8, bool bold, TextAlign align, float pixelHeight);

    FontCache::TextureMaker _makeTexture;
    std::unique_ptr<FontCache> _fonts;
    struct Seen {
        float height = 0;
        std::uint64_t step = 0;
        bool settled = false;
    };
    std::unordered_map<std::string, Seen> _heights; // each text's last drawn height
    std::uint64_t _step = 0;
};

} // namespace eng
