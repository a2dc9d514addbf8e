/*
 * Turns texts into textures with SDL_ttf and keeps the recently used ones, limited both by count
 * and by bytes. The constructor chooses the font files, checks that they open and loads their
 * bytes; if that fails it logs and leaves the font path unset. Get looks a text up by key and, on
 * a miss, takes an open font of that size, renders, hands the surface to the texture maker and
 * stores the result, dropping the oldest entries. BeginFrame advances the frame number that Find
 * and Get stamp on entries, and MakeRoom uses those stamps to decide what may go.
 */
#include "platform/render/FontCache.h"

#include "platform/engine/Log.h"
#include "platform/render/Texture.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <unordered_map>
#include <utility>

namespace eng {
namespace {

// Fonts stay open per size; a UI that rescales with the window would otherwise open one per size ever
// seen.
constexpr std::size_t kMaxOpenFonts = 16;

// Searched in this order; the first directory that holds the file wins.
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu", // Debian, Ubuntu
    "/usr/share/fonts/dejavu",          // Fedora
    "/usr/share/fonts/TTF",             // Arch
    "/usr/share/fonts/dejavu-sans-fonts",
    "/usr/local/share/fonts",
    "/usr/share/fonts/truetype",
};

// The file's bytes, or "" when it cannot be read (the font is then opened from its path).
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A read error part way through also yields an empty string, so a truncated font is not kept.
    return in.bad() ? std::string() : bytes;
}

// Tries the file once at an arbitrary size, so a bad path shows up in the constructor, where bold
// can still fall back to the synthetic style. SDL_ttf must have been started.
bool CanOpen(const std::string& path, std::string& error) {
    TTF_Font* font = TTF_OpenFont(path.c_str(), 16);
    if (!font) {
        error = SDL_GetError();
        return false;
    }
    TTF_CloseFont(font);
    return true;
}

} // namespace

// lru and index describe the same entries, and bytes is the sum of their sizes; code that adds or
// drops an entry has to update all three. The index can store list iterators because list nodes
// stay put when others are moved or erased.
struct FontCache::Impl {
    struct OpenFont {
        TTF_Font* font = nullptr;
        std::uint64_t lastUse = 0;
    };
    struct Entry {
        // Repeated here so that dropping the last list entry can also find its index slot.
        std::string key;
        std::shared_ptr<Texture> texture;
        std::size_t bytes = 0;
        std::uint64_t usedFrame = 0;
    };
    std::size_t bytes = 0;
    std::uint64_t frame = 0;

    TextureMaker makeTexture;
    std::string boldPath; // empty: synthetic bold of the regular font
    // The files' bytes, read once: a size first used mid-run (a page's first frame) then opens from
    // memory instead of reading the file again.
    std::string regularBytes, boldBytes;
    bool ttfStarted = false;
    bool renderFailureLogged = false;
    // Counts font uses, not time; the open font with the smallest lastUse is the one to close.
    std::uint64_t useClock = 0;
    std::map<std::pair<int, bool>, OpenFont> fonts;
    std::list<Entry> lru; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;

    // The list must not be empty. The size and the key are read from the entry, so it is popped
    // last. A caller still holding the shared texture keeps it alive.
    void DropOldest() {
        bytes -= lru.back().bytes;
        index.erase(lru.back().key);
        lru.pop_back();
    }

    ~Impl() {
        index.clear();
        lru.clear();
        // Fonts are closed here, before TTF_Quit and before the byte strings they may read from
        // are destroyed as members.
        for (auto& [key, open] : fonts) TTF_CloseFont(open.font);
        if (ttfStarted) TTF_Quit();
    }

    // The map owns the returned font, and a later call for another size may close it, so callers
    // use it at once and do not store it. Returns null when the font cannot be opened.
    TTF_Font* Font(const std::string& regularPath, int size, bool bold) {
        auto it = fonts.find({size, bold});
        if (it != fonts.end()) {
            it->second.lastUse = ++useClock;
            return it->second.font;
        }
        if (fonts.size() >= kMaxOpenFonts) {
            auto oldest = std::min_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            TTF_CloseFont(oldest->second.font);
            fonts.erase(oldest);
        }
        const bool synthetic = bold && boldPath.empty();
        const std::string& path = bold && !synthetic ? boldPath : regularPath;
        const std::string& bytes = bold && !synthetic ? boldBytes : regularBytes;
        // The memory stream does not copy the bytes, so regularBytes and boldBytes must stay
        // unchanged while fonts are open. The argument 1 makes SDL_ttf free the stream itself.
        TTF_Font* font = bytes.empty()
                             ? TTF_OpenFont(path.c_str(), size)
                             : TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, size);
        if (!font) {
            LogRenderFailure("cannot open font '" + path + "' at " + std::to_string(size) + " px");
            return nullptr;
        }
        // The style belongs to the font object. Bold is part of the map key, so the regular font
        // of the same size is a separate object and stays unstyled.
        if (synthetic) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        fonts[{size, bold}] = OpenFont{font, ++useClock};
        return font;
    }

    // One line per cache, not per frame: a text that cannot render is usually drawn every frame.
    void LogRenderFailure(const std::string& what) {
        if (renderFailureLogged) return;
        renderFailureLogged = true;
        Log::Error("Text: " + what + " (" + SDL_GetError() + ")");
    }
};

FontCache::FontCache(TextureMaker makeTexture, std::string regularPath, std::string boldPath,
                     std::size_t capacity)
    : _impl(std::make_unique<Impl>()), _capacity(std::max<std::size_t>(capacity, 1)) {
    _impl->makeTexture = std::move(makeTexture);
    // System fonts are searched for only when neither path is given; a bold path alone is reported
    // as an error further down.
    if (regularPath.empty() && boldPath.empty()) {
        regularPath = FindSystemFont(false);
        boldPath = FindSystemFont(true);
        if (regularPath.empty()) regularPath = boldPath;
        if (regularPath.empty()) {
            Log::Error("Text: no font found (looked for DejaVuSans.ttf under /usr/share/fonts; install "
                       "fonts-dejavu-core); texts will not be drawn");
            return;
        }
    }
    if (TTF_Init() != 0) {
        Log::Error(std::string("Text: cannot start SDL_ttf (") + SDL_GetError() +
                   "); texts will not be drawn");
        return;
    }
    // Set only after a successful start, so the destructor's TTF_Quit matches it even when a later
    // check returns early.
    _impl->ttfStarted = true;

    std::string error;
    if (regularPath.empty() || !CanOpen(regularPath, error)) {
        Log::Error("Text: cannot open font '" + regularPath + "' (" +
                   (regularPath.empty() ? std::string("no regular font given") : error) +
                   "); texts will not be drawn");
        return;
    }
    _regularPath = regularPath;
    if (!boldPath.empty() && boldPath != regularPath && !CanOpen(boldPath, error)) {
        Log::Warning("Text: cannot open bold font '" + boldPath + "' (" + error +
                     "); using synthetic bold of '" + regularPath + "'");
        boldPath.clear();
    }
    // An empty path selects the synthetic style in Font, so one file given for both is not loaded
    // twice.
    _impl->boldPath = boldPath == regularPath ? std::string() : boldPath;
    _impl->regularBytes = ReadWhole(_regularPath);
    if (!_impl->boldPath.empty()) _impl->boldBytes = ReadWhole(_impl->boldPath);
}

FontCache::~FontCache() = default;

std::size_t FontCache::CachedTextCount() const { return _impl->lru.size(); }
std::size_t FontCache::CachedTextBytes() const { return _impl->bytes; }

namespace {
// Alignment changes only the picture of a multi-line text.
std::string TextKey(const std::string& utf8, int pixelSize, bool bold, TextAlign align) {
    const bool multiline = utf8.find('\n') != std::string::npos;
    return std::to_string(pixelSize) + (bold ? 'b' : 'r') + (multiline ? char('0' + int(align)) : '-') + '|' +
           utf8;
}
} // namespace

// Looks up without rendering; null means Get would have to make the texture. A hit counts as a
// use, just as in Get.
std::shared_ptr<Texture> FontCache::Find(const std::string& utf8, int pixelSize, bool bold, TextAlign align) {
    if (!HasFont() || utf8.empty()) return nullptr;
    auto& impl = *_impl;
    // The size is clamped as in Get, otherwise the same request would form a different key.
    auto it = impl.index.find(TextKey(utf8, std::clamp(pixelSize, 1, kMaxPixelSize), bold, align));
    if (it == impl.index.end()) return nullptr;
    // Splicing moves the node to the front without invalidating the iterator held in the index.
    impl.lru.splice(impl.lru.begin(), impl.lru, it->second);
    it->second->usedFrame = impl.frame;
    return it->second->texture;
}

std::shared_ptr<Texture> FontCache::Get(const std::string& utf8, int pixelSize, bool bold, TextAlign align) {
    if (!HasFont() || utf8.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const bool multiline = utf8.find('\n') != std::string::npos;
    std::string key = TextKey(utf8, pixelSize, bold, align);

    auto& impl = *_impl;
    if (auto it = impl.index.find(key); it != impl.index.end()) {
        impl.lru.splice(impl.lru.begin(), impl.lru, it->second);
        it->second->usedFrame = impl.frame;
        return it->second->texture;
    }

    TTF_Font* font = impl.Font(_regularPath, pixelSize, bold);
    if (!font) return nullptr;
    // Colour is not part of the key: every text is rendered white.
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (multiline) {
        // Set before each wrapped rendering, because the font object is shared by all alignments
        // of its size. The wrap width 0 below breaks lines only at the newlines in the text.
        TTF_SetFontWrappedAlign(font, align == TextAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == TextAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                                   : TTF_WRAPPED_ALIGN_RIGHT);
        surface = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), white, 0);
    } else {
        surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
    }
    if (!surface) {
        // Failures are not cached, so the next Get for this text tries again, but only the first
        // failure is logged.
        impl.LogRenderFailure("cannot render \"" + utf8.substr(0, 40) + "\"");
        return nullptr;
    }
    // The surface is freed right after this call, so the maker must not keep a pointer to it.
    std::shared_ptr<Texture> texture = impl.makeTexture ? impl.makeTexture(surface) : nullptr;
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;

    // Counted as four bytes per pixel: a 200 x 50 text counts as 40000.
    const std::size_t bytes = std::size_t(texture->Width()) * std::size_t(texture->Height()) * 4;
    // The key is copied here and moved only afterwards; the new entry is then at the front, so
    // begin() is its iterator.
    impl.lru.push_front(Impl::Entry{key, texture, bytes, impl.frame});
    impl.bytes += bytes;
    impl.index.emplace(std::move(key), impl.lru.begin());
    // The newest always stays, however large.
    while (impl.lru.size() > 1 && (impl.lru.size() > _capacity || impl.bytes > _byteCapacity))
        impl.DropOldest();
    return texture;
}

void FontCache::BeginFrame() { ++_impl->frame; }

// Makes space for one more text of the given size by dropping old ones. With unusedFrames = 2 at
// frame 10, an entry last used in frame 8 may go but one used in frame 9 stops the search. The
// back is the least recently used, so nothing further forward could go either. Entries dropped
// before a false result stay dropped.
bool FontCache::MakeRoom(std::size_t bytes, std::uint64_t unusedFrames) {
    auto& impl = *_impl;
    while (impl.lru.size() + 1 > _capacity || impl.bytes + bytes > _byteCapacity) {
        if (impl.lru.empty() || impl.lru.back().usedFrame + unusedFrames > impl.frame) return false;
        impl.DropOldest();
    }
    return true;
}

void FontCache::Measure(const std::string& utf8, int pixelSize, bool bold, int& w, int& h) {
    w = h = 0;
    if (!HasFont()) return;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    TTF_Font* font = _impl->Font(_regularPath, pixelSize, bold);
    if (!font) return;
    // An empty text has no width but still takes the height of a line.
    if (utf8.empty()) {
        h = TTF_FontHeight(font);
        return;
    }
    if (utf8.find('\n') != std::string::npos) {
        // Line breaking is SDL_ttf's; measure what it actually renders.
        if (auto texture = Get(utf8, pixelSize, bold, TextAlign::Left)) {
            w = texture->Width();
            h = texture->Height();
        }
        return;
    }
    if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) w = h = 0;
}

std::string FontCache::FindSystemFont(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    for (const char* dir : kFontDirs) {
        std::filesystem::path path = std::filesystem::path(dir) / file;
        // With the error code argument, a missing or unreadable directory counts as not found
        // instead of throwing.
        if (std::filesystem::is_regular_file(path, ec)) return path.string();
    }
    return {};
}

} // namespace eng
