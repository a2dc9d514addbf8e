#pragma once
// Text for the renderer. Fonts are opened per whole pixel size; rendered strings are kept as white
// textures (the renderer tints them when drawing, so one texture serves every colour) in a
// least-recently-used cache bounded in count and in bytes, so score texts that change every frame do
// not pile up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Texture;

// Where the text box sits relative to the x given to a draw call: its left edge, its centre or its
// right edge. Lines of a multi-line text are aligned the same way inside the box.
enum class TextAlign { Left, Center, Right };

class FontCache {
  public:
    // Turns a rendered SDL_Surface (opaque here; the caller keeps ownership) into a texture, or null.
    using TextureMaker = std::function<std::shared_ptr<Texture>(void* sdlSurface)>;

    static constexpr std::size_t kDefaultCapacity = 512;
    static constexpr std::size_t kDefaultByteCapacity = std::size_t(16) << 20;
    // Larger requests are rendered at this size and scaled by the caller.
    static constexpr int kMaxPixelSize = 256;

    // Empty paths mean the standard font folders (DejaVu Sans and DejaVu Sans Bold). A given regular
    // font with no bold one uses the regular font in synthetic bold. With no usable font one error is
    // logged here and every text then renders as nothing.
    explicit FontCache(TextureMaker makeTexture, std::string regularPath = "", std::string boldPath = "",
                       std::size_t capacity = kDefaultCapacity);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    bool HasFont() const { return !_regularPath.empty(); }

    // The white texture of `utf8` at `pixelSize` (the font's em size in pixels, clamped to
    // [1, kMaxPixelSize]); '\n' starts a new line, aligned by `align`. Null for empty text, without a
    // font, or when rendering fails.
    std::shared_ptr<Texture> Get(const std::string& utf8, int pixelSize, bool bold, TextAlign align);
    // The cached texture Get would return, without rendering one; null when there is none.
    std::shared_ptr<Texture> Find(const std::string& utf8, int pixelSize, bool bold, TextAlign align);
    // The box Get would return, in pixels at `pixelSize`; 0 x 0 without a font. Empty text is 0 wide
    // and one line tall.
    void Measure(const std::string& utf8, int pixelSize, bool bold, int& w, int& h);

    std::size_t CachedTextCount() const;
    std::size_t Capacity() const { return _capacity; }
    // Pixels of the cached texts, 4 bytes each; beyond ByteCapacity() the oldest go too (the newest
    // always stays).
    std::size_t CachedTextBytes() const;
    std::size_t ByteCapacity() const { return _byteCapacity; }
    // Counts frames, for MakeRoom's age of a text.
    void BeginFrame();
    // Room for one more text of `bytes` within both bounds, letting go only of texts not used for
    // `unusedFrames` (a score the last run showed), least recently used first; false when those
    // are not enough, and then nothing is let go that did not have to be.
    bool MakeRoom(std::size_t bytes, std::uint64_t unusedFrames);

    // The first existing DejaVu Sans (or Bold) file in the usual font folders, or "".
    static std::string FindSystemFont(bool bold);

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::string _regularPath;
    std::size_t _capacity;
    std::size_t _byteCapacity = kDefaultByteCapacity;
};

} // namespace eng
