#include "platform/render/TextCache.h"

#include "platform/engine/Log.h"
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace eng {
namespace {

// Fonts are rendered at whole sizes and the texture scaled to the exact requested height, so text
// grows smoothly with the window.
// The nearest whole font size, within what the font cache renders.
int WholeFontSize(float pixelHeight) {
    return std::clamp(int(std::lround(pixelHeight)), 1, FontCache::kMaxPixelSize);
}

// A prepared text takes the room of texts not drawn for two seconds. Less than the sprites' ten:
// a run's score texts, each drawn for a moment, fill the cache within seconds, and the game-over
// page's score must still be made ahead at the end of a long run.
constexpr std::uint64_t kTextStaleFrames = 120;

// Half a step of TextScale's ladder: the most it scales a rendering by.
constexpr float kLadderHalfStep = 0.03f;

bool TextScale(float pixelHeight, int& size, float& scale) {
    if (!std::isfinite(pixelHeight) || pixelHeight < 0.5f) return false;
    // Render at a size on a coarse ladder (about 6 % apart above 24 px) and scale the rest, so text
    // that zooms smoothly (the camera's game-over pulse) reuses a few cached textures instead of
    // rasterising a new one every frame.
    int q = int(std::lround(pixelHeight));
    if (q > 24) q = int(std::lround(std::exp2(std::round(std::log2(pixelHeight) * 12.0f) / 12.0f)));
    size = std::clamp(q, 1, FontCache::kMaxPixelSize);
    scale = pixelHeight / float(size);
    return true;
}

} // namespace

TextCache::TextCache(FontCache::TextureMaker makeTexture)
    : _makeTexture(std::move(makeTexture)), _fonts(std::make_unique<FontCache>(_makeTexture)) {}

bool TextCache::Settled(const std::string& utf8, bool bold, TextAlign align, float pixelHeight) {
    if (_heights.size() > 4096) _heights.clear(); // score texts change every run
    std::string key = utf8;
    key += char(bold ? 1 : 2);
    key += char(3 + int(align));
    auto [it, added] = _heights.try_emplace(std::move(key), Seen{pixelHeight, _step, false});
    Seen& seen = it->second;
    if (seen.height != pixelHeight)
        seen = {pixelHeight, _step, false};
    else if (!added && (seen.step != _step || _step == 0)) // 0: no frames counted, each draw its own
        seen.settled = true;
    seen.step = _step;
    return seen.settled;
}

bool TextCache::Choose(const std::string& utf8, float pixelHeight, TextAlign align, bool bold,
                       bool reuseNearest, Pick& pick) {
    int size = 0;
    float scale = 1;
    if (!TextScale(pixelHeight, size, scale)) return false;
    std::shared_ptr<Texture> texture;
    bool wholeSize = false;
    // A cached rendering within `reach` font sizes of `around`, nearest first, either way; its
    // size, or 0 when there is none.
    auto nearest = [&](int around, int reach) {
        for (int d = 0; d <= reach; ++d) {
            for (int candidate : {around - d, around + d}) {
                if (candidate < 1 || candidate > FontCache::kMaxPixelSize) continue;
                if ((texture = _fonts->Find(utf8, candidate, bold, align))) {
                    scale = pixelHeight / float(candidate);
                    return candidate;
                }
            }
        }
        return 0;
    };
    if (!reuseNearest) {
        // Text that keeps its height (a page's captions) is rendered at the nearest whole font size
        // and copied unscaled (at most half a pixel of font size, about 1 %, from the height asked
        // for): a scaled, blended copy costs the software renderer several times more, every frame.
        // Text whose height changes every frame (a pulsing label, a page settling in) stays on the
        // ladder, but first takes a rendering as near as the ladder's own steps (the one made ahead
        // at the page's resting size).
        const int own = WholeFontSize(pixelHeight);
        if (Settled(utf8, bold, align, pixelHeight)) {
            texture = _fonts->Get(utf8, own, bold, align);
            if (texture) {
                scale = pixelHeight / float(own);
                wholeSize = own == int(std::lround(pixelHeight));
            }
        } else {
            const int found = nearest(own, std::max(1, int(float(own) * kLadderHalfStep)));
            wholeSize = found == own && own == int(std::lround(pixelHeight));
        }
    } else {
        nearest(size, std::max(1, size / 3));
    }
    if (!texture) texture = _fonts->Get(utf8, size, bold, align);
    if (!texture) return false;
    float w = float(texture->Width()) * scale, h = float(texture->Height()) * scale;
    // Also within a pixel and a half of its own size (under a pixel on each side): copied unscaled.
    if (wholeSize ||
        (std::fabs(w - float(texture->Width())) <= 1.5f && std::fabs(h - float(texture->Height())) <= 1.5f)) {
        w = float(texture->Width());
        h = float(texture->Height());
    }
    pick = {std::move(texture), w, h};
    return true;
}

bool TextCache::Prepare(const std::string& utf8, float pixelHeight, bool bold, TextAlign align) {
    if (utf8.empty() || !std::isfinite(pixelHeight) || pixelHeight < 0.5f) return false;
    const int own = WholeFontSize(pixelHeight);
    if (_fonts->Find(utf8, own, bold, align)) return false;
    int w = 0, h = 0;
    _fonts->Measure(utf8, own, bold, w, h);
    // Into room the cache has, or makes from texts not drawn for a while.
    if (!_fonts->MakeRoom(std::size_t(w) * std::size_t(h) * 4, kTextStaleFrames)) return false;
    return _fonts->Get(utf8, own, bold, align) != nullptr;
}

void TextCache::Measure(const std::string& utf8, float pixelHeight, bool bold, float& w, float& h) {
    w = h = 0;
    int size = 0;
    float scale = 1;
    if (!TextScale(pixelHeight, size, scale)) return;
    int iw = 0, ih = 0;
    _fonts->Measure(utf8, size, bold, iw, ih);
    w = float(iw) * scale;
    h = float(ih) * scale;
}

bool TextCache::SetFontFiles(const std::string& regularPath, const std::string& boldPath) {
    if (regularPath.empty()) {
        Log::Error("Renderer: no regular font file given");
        return false;
    }
    auto fonts = std::make_unique<FontCache>(_makeTexture, regularPath, boldPath);
    if (!fonts->HasFont()) return false;
    _fonts = std::move(fonts);
    return true;
}

} // namespace eng
