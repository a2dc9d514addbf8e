#pragma once
// The renderer's SVG pictures: rasterised at the size the screen needs, kept as textures in a
// least-recently-used cache bounded in bytes and in entries, made ahead on a worker thread for
// pictures wanted soon (look-ahead), and for a first frame gathered and made on several threads at
// once, large ones kept between starts in a PictureCache folder. Textures are made by the renderer
// (MakeTexture) on its thread; only pixels are made elsewhere. Renderer.h documents each request.
#include "platform/render/SvgWorker.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Surface;

namespace eng {

class PictureCache;
class Texture;

// Whether every pixel is opaque, read once at load time: full-screen opaque art (the background
// tiles) then costs a copy instead of a blend every frame on the software renderer. A full-bleed
// picture rasterised off its own grid has its outermost pixels partly covered; when everything
// inside is opaque and that rim at least half covered, the rim is made opaque (the picture meets
// its neighbours edge to edge). Safe on any thread.
bool AllOpaque(SDL_Surface* s);

class SvgCache {
  public:
    // Makes a texture of the pixels (the caller keeps the surface), or null.
    using MakeTexture = std::function<std::shared_ptr<Texture>(SDL_Surface*)>;
    // Whether opaque pictures are best kept in XRGB (a software renderer drawing to an X11 window).
    using XrgbTarget = std::function<bool()>;

    static constexpr std::size_t kMaxEntries = 256;
    // The default byte bound for a w x h target: six full-screen textures, at least 24 MB.
    static std::size_t DefaultBudget(int w, int h);

    SvgCache(MakeTexture makeTexture, XrgbTarget xrgbTarget);
    ~SvgCache();
    SvgCache(const SvgCache&) = delete;
    SvgCache& operator=(const SvgCache&) = delete;

    // Renderer::LoadSvg; null also while gathering, for a picture noted to be made.
    std::shared_ptr<Texture> Load(const std::string& svgText, int pixelW, int pixelH,
                                  std::string_view sourceName, bool stretch);
    std::shared_ptr<Texture> CachedNear(const std::string& svgText, int pixelW, int pixelH, bool anyScale);
    // Counts a frame (the age of an entry) and takes what the worker finished.
    void BeginFrame();
    std::uint64_t Frame() const { return _frame; }

    std::size_t Bytes() const { return _bytes; }
    std::size_t Budget() const { return _budget; }
    void SetBudget(std::size_t bytes);
    std::size_t RasterisedCount() const { return _rasterised; }
    std::size_t LoadedCount() const { return _loaded; }
    std::size_t PrefetchedCount() const { return _prefetched; }
    std::size_t EvictedCount() const { return _evicted; }

    void SetPrefetching(bool on);
    bool Prefetching() const { return _worker != nullptr; }
    bool Prefetch(const std::string& svgText, int pixelW, int pixelH);
    void Keep(const std::string& svgText, int pixelW, int pixelH);

    void Gather();
    bool Gathering() const { return _gathering != nullptr; }
    // Makes what was noted since Gather and caches it; how many pictures were noted.
    std::size_t MakeGathered();
    void SetPictureFolder(const std::string& dir);

  private:
    struct Key {
        std::size_t hash;
        std::size_t length;
        int w, h;
        bool stretch;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        std::shared_ptr<Texture> texture; // null: the source failed, and asking again stays quiet
        std::size_t bytes = 0;
        std::uint64_t lastUsed = 0; // frame number
    };
    // A picture asked for ahead, on the worker.
    struct Flight {
        Key key;
        std::size_t bytes;
    };
    struct Gatherer;

    static Key KeyOf(const std::string& svgText, int w, int h, bool stretch);
    bool Flying(const Key& key) const;
    void Adopt();
    std::shared_ptr<Texture> Store(const Key& key, bool rasterised, SDL_Surface* made,
                                   const std::string& error, std::string_view sourceName,
                                   bool loaded = false);
    std::shared_ptr<Texture> Use(Entry& e);
    bool MakeRoom(std::size_t bytes, std::size_t entries);
    bool DropOldest(std::uint64_t before);
    void Evict();
    void StopWorker();

    MakeTexture _makeTexture;
    XrgbTarget _xrgbTarget;
    std::unordered_map<Key, Entry, KeyHash> _entries;
    std::size_t _bytes = 0;
    std::size_t _budget;
    std::size_t _rasterised = 0, _loaded = 0, _prefetched = 0, _evicted = 0;
    std::shared_ptr<const PictureCache> _folder;
    bool _folderWarned = false;
    std::uint64_t _frame = 1;
    std::unique_ptr<SvgWorker> _worker;
    std::unordered_map<std::uint64_t, Flight> _flights;
    std::vector<SvgWorker::Done> _ready;
    std::uint64_t _nextFlight = 1;
    std::size_t _flightBytes = 0;
    std::unique_ptr<Gatherer> _gathering;
};

} // namespace eng
