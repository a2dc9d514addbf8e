#include "platform/render/Renderer.h"

#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/render/Damage.h"
#include "platform/render/RendererChoice.h"
#include "platform/render/DrawReplay.h"
#include "platform/render/PictureCache.h"
#include "platform/render/Sprite.h"
#include "platform/render/SvgWorker.h"
#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {
namespace {

// One row of a translucent fill: each channel d becomes d * (255 - a) / 255 plus the source's
// premultiplied channel, as SDL computes it. t / 255 for t up to 255 * 255 is exactly
// (t + 1 + (t >> 8)) >> 8, which lets four pixels go at once. keepAlpha false writes 0 in the
// top byte (an RGB888 target).
void BlendRow(Uint32* px, int n, Uint32 inva, Uint32 premul, bool keepAlpha) {
    const Uint32 mask = keepAlpha ? 0xffffffffu : 0x00ffffffu;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i k = _mm_set1_epi16(short(inva));
    const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(int(premul)), zero);
    const __m128i keep = _mm_set1_epi32(int(mask));
    auto scale = [&](__m128i v) {
        const __m128i t = _mm_mullo_epi16(v, k);
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
        return _mm_add_epi16(q, add);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        const __m128i out =
            _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero)), scale(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_and_si128(out, keep));
    }
#endif
    auto div = [](Uint32 t) { return (t + 1 + (t >> 8)) >> 8; };
    for (; i < n; ++i) {
        const Uint32 d = px[i];
        Uint32 out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= (div(((d >> shift) & 0xff) * inva) + ((premul >> shift) & 0xff)) << shift;
        px[i] = out & mask;
    }
}

// One row of a tinted copy of ARGB8888 pixels: SDL's own arithmetic for a blended copy with colour
// and alpha modulation, bit for bit, four pixels at a time. Each source channel is first scaled by
// its modulation (alpha by alphaMod), the colour then by the resulting alpha; a destination
// channel d becomes s + d * (255 - a) / 255, alpha included. keepAlpha false writes 0 in the top
// byte (an RGB888 target). mods holds alphaMod, r, g, b in the bytes of ARGB.
void BlendCopyRow(Uint32* dst, const Uint32* src, int n, Uint32 mods, bool keepAlpha) {
    const Uint32 mask = keepAlpha ? 0xffffffffu : 0x00ffffffu;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
    const __m128i mod = _mm_unpacklo_epi8(_mm_set1_epi32(int(mods)), zero);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); // the top lane of each pixel
    const __m128i keep = _mm_set1_epi32(int(mask));
    auto div = [&](__m128i t) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    // Two pixels in 16-bit lanes.
    auto blend = [&](__m128i s, __m128i d) {
        s = div(_mm_mullo_epi16(s, mod));
        // Each pixel's alpha in all its lanes.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        // Colour times alpha; alpha itself times 255 (unchanged).
        s = div(_mm_mullo_epi16(
            s, _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full))));
        return _mm_add_epi16(s, div(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_packus_epi16(lo, hi), keep));
    }
#endif
    auto div255 = [](Uint32 t) { return (t + 1 + (t >> 8)) >> 8; };
    for (; i < n; ++i) {
        const Uint32 s = src[i], d = dst[i];
        const Uint32 a = div255((s >> 24) * (mods >> 24));
        Uint32 out = (a + div255((255 - a) * (d >> 24))) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const Uint32 c = div255(div255(((s >> shift) & 0xff) * ((mods >> shift) & 0xff)) * a);
            out |= (c + div255((255 - a) * ((d >> shift) & 0xff))) << shift;
        }
        dst[i] = out & mask;
    }
}

// SDL_image is started once for all renderers and stopped with the last; IMG_Quit is not counted by
// SDL_image itself. SDL_ttf counts its own starts (FontCache), SDL counts video (Window), and the
// offscreen path needs neither a display nor SDL's video subsystem.
int gMediaUsers = 0;

void AcquireMedia() {
    if (gMediaUsers++ > 0) return;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        Log::Warning(std::string("Renderer: SDL_image has no PNG support (") + SDL_GetError() + ")");
}

void ReleaseMedia() {
    if (--gMediaUsers == 0) IMG_Quit();
}

// Entries beyond this count (failures included) go too, least recently used first.
constexpr std::size_t kSvgCacheMaxEntries = 256;
// How far CachedSvgNear reaches on each side: a factor of 1.5 (its logarithm).
const double kNearReach = std::log(1.5);
// Threads besides the caller's that rasterise a gathered frame's pictures.
constexpr std::size_t kGatherHelpers = 3;
// Larger sprites are a size bug, not art; refuse them before allocating.
constexpr int kMaxTextureSide = 8192;
// The sprite cache's default byte bound: six full-screen textures, at least 24 MB.
constexpr std::size_t kMinSvgBudget = std::size_t(24) << 20;
std::size_t DefaultSvgBudget(int w, int h) {
    return std::max(kMinSvgBudget,
                    std::size_t(6) * std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4);
}

struct SvgKey {
    std::size_t hash;
    std::size_t length;
    int w, h;
    bool stretch;
    bool operator==(const SvgKey&) const = default;
};
struct SvgKeyHash {
    std::size_t operator()(const SvgKey& k) const {
        std::size_t h = k.hash;
        for (std::size_t v : {k.length, std::size_t(k.w), std::size_t(k.h), std::size_t(k.stretch)})
            h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

Uint8 ToByte(float v) {
    if (!(v > 0.0f)) return 0; // also NaN
    if (v >= 1.0f) return 255;
    return Uint8(std::lround(v * 255.0f));
}

DrawOp Op(DrawOp::Kind kind, float x, float y, float w, float h, Color color) {
    DrawOp op;
    op.kind = kind;
    op.x = x;
    op.y = y;
    op.w = w;
    op.h = h;
    op.blend = color.a < 1.0f;
    op.r = ToByte(color.r);
    op.g = ToByte(color.g);
    op.b = ToByte(color.b);
    op.a = ToByte(color.a);
    return op;
}

// The software blitters are fast only for ARGB8888 copied at its own size: SVG pictures come as
// ABGR and, fitted to their box by aspect, a few pixels short on one side. Converting (and
// stretching to the box the picture is always drawn in) once here saves it on every draw.
SDL_Surface* ToArgb(SDL_Surface* from, int w, int h) {
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!to) return nullptr;
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    const int ok = (w == from->w && h == from->h) ? SDL_BlitSurface(from, nullptr, to, nullptr)
                                                  : SDL_BlitScaled(from, nullptr, to, nullptr);
    if (ok != 0) {
        SDL_FreeSurface(to);
        return nullptr;
    }
    return to;
}

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

struct Renderer::Impl {
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr; // the offscreen target, owned; null for a window
    SDL_Window* window = nullptr;   // the window target, not owned
    bool software = false;          // SDL's software renderer draws into a surface we can reach
    bool mediaAcquired = false;
    // Textures hold a weak reference: once this goes they know SDL freed them with the renderer.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::unique_ptr<FontCache> fonts;
    // The height each text was last drawn at: one drawn at the same height again has settled.
    std::unordered_map<std::string, float> textHeights;

    bool SettledText(const std::string& utf8, bool bold, TextAlign align, float pixelHeight) {
        if (textHeights.size() > 4096) textHeights.clear(); // score texts change every run
        std::string key = utf8;
        key += char(bold ? 1 : 2);
        key += char(3 + int(align));
        auto [it, added] = textHeights.try_emplace(std::move(key), pixelHeight);
        const bool same = !added && it->second == pixelHeight;
        it->second = pixelHeight;
        return same;
    }
    std::vector<DrawOp>* recording = nullptr;
    struct SvgEntry {
        std::shared_ptr<Texture> texture; // null: the source failed, and asking again stays quiet
        std::size_t bytes = 0;
        uint64_t lastUsed = 0; // frame number
    };
    std::unordered_map<SvgKey, SvgEntry, SvgKeyHash> svgs;
    std::size_t svgBytes = 0;
    std::size_t svgBudget = kMinSvgBudget;
    std::size_t svgRasterised = 0, svgLoaded = 0;
    std::shared_ptr<const PictureCache> pictureCache;
    bool pictureCacheWarned = false;
    uint64_t frame = 1;
    // Pictures asked for ahead (Prefetch): made on the worker, adopted at BeginFrame.
    struct Flight {
        SvgKey key;
        std::size_t bytes;
    };
    std::unique_ptr<SvgWorker> worker;
    std::unordered_map<std::uint64_t, Flight> flights;
    std::vector<SvgWorker::Done> ready;
    std::uint64_t nextFlight = 1;
    std::size_t flightBytes = 0, svgPrefetched = 0, svgEvicted = 0;

    bool Flying(const SvgKey& key) const {
        for (const auto& [id, f] : flights)
            if (f.key == key) return true;
        return false;
    }

    // Textures from the pictures the worker finished, a few megabytes a frame at most (making a
    // texture copies its pixels). One that no longer fits without evicting is dropped: a guess
    // never pushes out what was drawn.
    void Adopt() {
        if (!worker) return;
        for (SvgWorker::Done& d : worker->TakeDone()) ready.push_back(d);
        std::size_t adopted = 0, i = 0;
        for (; i < ready.size() && adopted < (std::size_t(8) << 20); ++i) {
            SDL_Surface* made = ready[i].surface;
            const auto f = flights.find(ready[i].id);
            if (f == flights.end()) {
                if (made) SDL_FreeSurface(made);
                continue;
            }
            const Flight flight = f->second;
            flights.erase(f);
            flightBytes -= flight.bytes;
            if (!made) continue;
            if (!svgs.count(flight.key) && MakeRoom(flight.bytes, 1)) {
                if (auto texture = MakeTexture(made)) {
                    svgs.emplace(flight.key, SvgEntry{texture, flight.bytes, frame - 1});
                    svgBytes += flight.bytes;
                    ++svgPrefetched;
                    adopted += flight.bytes;
                }
            }
            SDL_FreeSurface(made);
        }
        ready.erase(ready.begin(), ready.begin() + std::ptrdiff_t(i));
    }

    // A first frame's pictures (GatherSvgs): each is rasterised by the first free helper as soon
    // as it is noted, so the screen-sized tile the world notes first is under way while the pages
    // are noted; MakeGatheredSvgs then lends its own thread, waits for the helpers and caches it all.
    struct Gathering {
        struct Job {
            SvgKey key;
            std::string svg, name;
            SDL_Surface* made = nullptr;
            std::string error;
            bool loaded = false;                 // read from the picture cache
            std::string refusal, keepingProblem; // the picture cache's, logged by the renderer's thread
        };
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs; // references stay valid as jobs are added
        std::size_t next = 0;
        bool closed = false;
        bool xrgb = false;
        std::shared_ptr<const PictureCache> cache;
        std::vector<std::thread> helpers;

        // Takes jobs until none is left and no more will come.
        void Work();
        // Notes a picture, once.
        void Note(const SvgKey& key, const std::string& svg, std::string_view name) {
            {
                std::lock_guard lock(mutex);
                for (const Job& j : jobs)
                    if (j.key == key) return;
                Job& job = jobs.emplace_back();
                job.key = key;
                job.svg = svg;
                job.name = std::string(name);
            }
            wake.notify_one();
        }
        // Lets the helpers finish what is noted and stop.
        void Close() {
            {
                std::lock_guard lock(mutex);
                closed = true;
            }
            wake.notify_all();
            Work();
            for (std::thread& t : helpers) t.join();
            helpers.clear();
        }
        // Unfinished (the renderer goes first): what is not started is dropped.
        ~Gathering() {
            {
                std::lock_guard lock(mutex);
                closed = true;
                next = jobs.size();
            }
            wake.notify_all();
            for (std::thread& t : helpers) t.join();
            for (Job& j : jobs)
                if (j.made) SDL_FreeSurface(j.made);
        }
    };
    std::unique_ptr<Gathering> gathering;

    // Caches what a rasterisation made (taking the surface), or its failure, logged once: asked
    // again, a failure stays quiet. Without `rasterised` the request was refused (and logged) before.
    // `loaded`: read back from the picture cache rather than rasterised.
    std::shared_ptr<Texture> Store(const SvgKey& key, bool rasterised, SDL_Surface* made,
                                   const std::string& error, std::string_view sourceName,
                                   bool loaded = false) {
        std::shared_ptr<Texture> texture;
        if (rasterised) {
            ++(loaded ? svgLoaded : svgRasterised);
            if (!made) {
                Log::Error("Renderer: " + std::string(sourceName) + ": " + error);
            } else {
                texture = MakeTexture(made);
                SDL_FreeSurface(made);
                if (!texture)
                    Log::Error("Renderer: " + std::string(sourceName) + ": cannot make a texture (" +
                               SDL_GetError() + ")");
            }
        }
        SvgEntry entry{
            texture, texture ? std::size_t(texture->Width()) * std::size_t(texture->Height()) * 4 : 0, frame};
        svgBytes += entry.bytes;
        svgs.emplace(key, std::move(entry));
        Evict();
        return texture;
    }

    std::shared_ptr<Texture> Use(SvgEntry& e) {
        e.lastUsed = frame;
        return e.texture;
    }

    // Room for `bytes` and `entries` more within the bounds, dropping only textures not drawn for
    // kStaleFrames (an old zoom step, a skin looked at once), oldest first; false when there is not
    // enough of them.
    static constexpr uint64_t kStaleFrames = 600;
    bool MakeRoom(std::size_t bytes, std::size_t entries) {
        const uint64_t staleBefore = frame > kStaleFrames ? frame - kStaleFrames : 0;
        while (svgBytes + bytes > svgBudget || svgs.size() + entries > kSvgCacheMaxEntries)
            if (!DropOldest(staleBefore)) return false;
        return true;
    }

    // Drops the least recently used texture last drawn before frame `before`; false when none was.
    bool DropOldest(uint64_t before) {
        auto oldest = svgs.end();
        for (auto it = svgs.begin(); it != svgs.end(); ++it)
            if (it->second.lastUsed < before &&
                (oldest == svgs.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == svgs.end()) return false;
        svgBytes -= oldest->second.bytes;
        svgs.erase(oldest);
        ++svgEvicted;
        return true;
    }

    // Least recently used first, never one drawn in this frame: a frame that needs more than the
    // bound keeps its textures (rasterising them again next frame would cost far more).
    void Evict() {
        while (svgBytes > svgBudget || svgs.size() > kSvgCacheMaxEntries)
            if (!DropOldest(frame)) return;
    }

    // Stops the worker and drops every picture on its way or waiting to be adopted.
    void StopWorker() {
        worker.reset();
        for (SvgWorker::Done& d : ready)
            if (d.surface) SDL_FreeSurface(d.surface);
        ready.clear();
        flights.clear();
        flightBytes = 0;
    }

    ~Impl() {
        frameOps.clear();
        lastOps.clear();
        gathering.reset();
        StopWorker();
        fonts.reset();
        svgs.clear();
        alive.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (mediaAcquired) ReleaseMedia();
    }

    // One pass over the pixels at load time; full-screen opaque art (the background tiles) then
    // costs a copy instead of a blend every frame on the software renderer.
    //
    // A full-bleed picture rasterised at a size off its own grid comes out with its outermost
    // pixels partly covered (the shape's edge falls inside them), which made a screen-sized tile
    // translucent: blended on every draw and never hiding what is under it. When everything inside
    // is opaque and the rim at least half covered, the rim is made opaque too (the picture meets
    // its neighbours edge to edge, so nothing was meant to show through there).
    static bool AllOpaque(SDL_Surface* s) {
        if (!s->format->Amask) return true;
        if (s->format->BytesPerPixel != 4 || SDL_LockSurface(s) != 0) return false;
        const Uint32 amask = s->format->Amask;
        const Uint8 ashift = s->format->Ashift;
        auto row = [s](int y) {
            return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
        };
        auto rim = [&](int x, int y) { return x == 0 || y == 0 || x == s->w - 1 || y == s->h - 1; };
        bool opaque = true, rimToFill = false;
        for (int y = 0; y < s->h && opaque; ++y) {
            const Uint32* r = row(y);
            for (int x = 0; x < s->w; ++x) {
                if ((r[x] & amask) == amask) continue;
                if (s->w >= 64 && s->h >= 64 && rim(x, y) && ((r[x] & amask) >> ashift) >= 128) {
                    rimToFill = true;
                    continue;
                }
                opaque = false;
                break;
            }
        }
        if (opaque && rimToFill)
            for (int y = 0; y < s->h; ++y) {
                Uint32* r = row(y);
                const int step = (y == 0 || y == s->h - 1) ? 1 : s->w - 1;
                for (int x = 0; x < s->w; x += step) r[x] |= amask;
            }
        SDL_UnlockSurface(s);
        return opaque;
    }

    // Whether opaque pictures are best kept in XRGB (a software renderer drawing to an X11 window).
    bool XrgbTarget() const {
        const SDL_Surface* target = TargetSurface();
        return software && target && target->format->format == SDL_PIXELFORMAT_RGB888;
    }
    // What making the texture would do to the pixels on the renderer's thread, done by the thread
    // that made them: the opacity scan and, for an opaque picture, the XRGB format (for a
    // full-screen tile, most of the time making its texture took). Safe on any thread.
    static SDL_Surface* InTargetFormat(SDL_Surface* made, bool xrgbTarget) {
        if (made && xrgbTarget && AllOpaque(made)) {
            if (SDL_Surface* same = SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_RGB888, 0)) {
                SDL_FreeSurface(made);
                made = same;
            }
        }
        return made;
    }

    std::shared_ptr<Texture> MakeTexture(SDL_Surface* from) {
        const bool opaque = AllOpaque(from);
        // An opaque picture in the target's own format: a window's surface is usually XRGB, and
        // SDL copies and scales between equal formats with its fast blitters only (a scaled
        // background tile in the game-over zoom took the per-pixel converting path).
        SDL_Surface* same = nullptr;
        if (opaque && from->format->format != SDL_PIXELFORMAT_RGB888 && XrgbTarget())
            same = SDL_ConvertSurfaceFormat(from, SDL_PIXELFORMAT_RGB888, 0);
        SDL_Texture* texture = nullptr;
        bool readable = false;
        if (!same && software && from->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(from)) {
            // Streaming: the software renderer then lends its pixels (BlendCopy reads them).
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        from->w, from->h);
            if (texture && SDL_UpdateTexture(texture, nullptr, from->pixels, from->pitch) != 0) {
                SDL_DestroyTexture(texture);
                texture = nullptr;
            }
            readable = texture != nullptr;
        }
        if (!texture) texture = SDL_CreateTextureFromSurface(renderer, same ? same : from);
        if (same) SDL_FreeSurface(same);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        auto made = std::shared_ptr<Texture>(new Texture(texture, from->w, from->h, alive));
        made->_opaque = opaque;
        made->_readable = readable;
        return made;
    }

    // SDL's software renderer blends a fill one pixel at a time through a multiply and a divide per
    // channel: a full-screen page dimmer at 1080x1920 took 5-9 ms. This does the same arithmetic, bit
    // for bit, four pixels at a time. False (SDL then does it) for small or unusual targets.
    // A translucent fill waits for the next call: pages stack their shades over the same whole
    // screen (a sub page's over the menu's), and the two become one fill of the colour they make
    // together, one pass over the pixels instead of two (3 ms each at 1080x1920).
    struct PendingFill {
        bool active = false;
        float x = 0, y = 0, w = 0, h = 0;
        Color color;
    } pending;

    void Fill(float x, float y, float w, float h, Color color) {
        Submit(Op(DrawOp::Kind::Fill, x, y, w, h, color));
    }

    // Draws the waiting fill; every other call that draws, clips or reads the target comes here first.
    void FlushFill() {
        if (!pending.active) return;
        pending.active = false;
        Fill(pending.x, pending.y, pending.w, pending.h, pending.color);
    }

    // `over` blended over `under`, as one colour: what the two fills make of any pixel, to a byte.
    static Color Over(Color under, Color over) {
        const float a = over.a + under.a * (1 - over.a);
        if (!(a > 0)) return {0, 0, 0, 0};
        auto mix = [&](float u, float o) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
        return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), a};
    }

    // The target of the renderer's own blending loops, with `rect` cut to the clip and the target
    // and earlier draws flushed onto it; null when the loops cannot draw there (SDL then does),
    // with `hidden` set (and nothing flushed) when none of `rect` shows.
    SDL_Surface* BlendTarget(SDL_Rect& rect, bool& hidden) {
        hidden = false;
        SDL_Surface* target = TargetSurface();
        if (!software || !target || target->format->BytesPerPixel != 4) return nullptr;
        const Uint32 format = target->format->format;
        if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return nullptr;
        const SDL_Rect bounds{0, 0, target->w, target->h};
        SDL_Rect clip;
        SDL_RenderGetClipRect(renderer, &clip);
        if ((SDL_RenderIsClipEnabled(renderer) && !SDL_IntersectRect(&rect, &clip, &rect)) ||
            !SDL_IntersectRect(&rect, &bounds, &rect)) {
            hidden = true;
            return target;
        }
        return SDL_RenderFlush(renderer) == 0 ? target : nullptr;
    }

    bool BlendFill(float x, float y, float w, float h, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
        if (!software || w * h < 4096.0f) return false;
        // Whole pixels as SDL's software renderer takes them.
        SDL_Rect rect{int(x), int(y), std::max(int(w), 1), std::max(int(h), 1)};
        bool hidden = false;
        SDL_Surface* target = BlendTarget(rect, hidden);
        if (!target) return false;
        if (hidden) return true;
        const Uint32 format = target->format->format;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
        auto mul = [](unsigned p, unsigned q) { return (p * q) / 255u; };
        const Uint32 premul = (Uint32(a) << 24) | (mul(r, a) << 16) | (mul(g, a) << 8) | mul(b, a);
        const bool alpha = format == SDL_PIXELFORMAT_ARGB8888;
        for (int row = rect.y; row < rect.y + rect.h; ++row)
            BlendRow(reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                               std::ptrdiff_t(row) * target->pitch) +
                         rect.x,
                     rect.w, 255u - a, premul, alpha);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        return true;
    }

    // SDL's software renderer blends a tinted or faded copy through its generic per-pixel blitter
    // (a magnet's 840x600 reach drawn at 43 % took 5 ms at 1080x1920). An unscaled copy of a
    // readable texture is done here instead, with the same arithmetic. False (SDL then does it)
    // for anything else.
    bool BlendCopy(const DrawOp& op) {
        if (!software || !op.exact || !op.texture || !op.texture->_readable) return false;
        auto* sdl = static_cast<SDL_Texture*>(op.texture->SdlTexture());
        if (!sdl) return false;
        const SDL_Rect whole{int(std::lround(op.x)), int(std::lround(op.y)), op.texture->Width(),
                             op.texture->Height()};
        SDL_Rect rect = whole;
        bool hidden = false;
        SDL_Surface* target = BlendTarget(rect, hidden);
        if (!target) return false;
        if (hidden) return true;
        const Uint32 format = target->format->format;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(sdl, nullptr, &pixels, &pitch) != 0) return false;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
            SDL_UnlockTexture(sdl);
            return false;
        }
        const Uint32 mods = (Uint32(op.a) << 24) | (Uint32(op.r) << 16) | (Uint32(op.g) << 8) | op.b;
        for (int row = rect.y; row < rect.y + rect.h; ++row)
            BlendCopyRow(reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                                   std::ptrdiff_t(row) * target->pitch) +
                             rect.x,
                         reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) +
                                                         std::ptrdiff_t(row - whole.y) * pitch) +
                             (rect.x - whole.x),
                         rect.w, mods, format == SDL_PIXELFORMAT_ARGB8888);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        SDL_UnlockTexture(sdl);
        return true;
    }

    std::unique_ptr<FontCache> MakeFonts(std::string regular = "", std::string bold = "") {
        return std::make_unique<FontCache>(
            [this](void* s) { return MakeTexture(static_cast<SDL_Surface*>(s)); }, std::move(regular),
            std::move(bold));
    }

    bool Usable(const Texture& texture) const {
        return texture.Valid() && texture.Width() > 0 && texture.Height() > 0;
    }

    // SDL's software renderer scales a copy that reaches past the target's edge into a temporary
    // surface the size of the whole destination, then copies the part that shows: for a
    // screen-sized tile zoomed by the game-over pulse, megabytes allocated and scaled per tile per
    // frame. Handing it only the part inside the target (the source rectangle to match, rounded to
    // whole texels: under a texel of error while the picture is being scaled anyway) skips that.
    enum class Crop { Inside, Cropped, Hidden };
    Crop CropScaled(const Texture& texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Rect& srcOut,
                    SDL_Rect& dstOut) const {
        if (!software) return Crop::Inside;
        int outW = 0, outH = 0;
        if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return Crop::Inside;
        SDL_Rect viewport;
        SDL_RenderGetViewport(renderer, &viewport);
        // The whole pixels SDL makes of the rectangle, and the target in the same coordinates.
        const SDL_Rect d{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
        if (d.w <= 0 || d.h <= 0) return Crop::Inside;
        const SDL_Rect bounds{-viewport.x, -viewport.y, outW, outH};
        if (d.x >= bounds.x && d.y >= bounds.y && d.x + d.w <= bounds.x + bounds.w &&
            d.y + d.h <= bounds.y + bounds.h)
            return Crop::Inside;
        SDL_Rect visible;
        if (!SDL_IntersectRect(&d, &bounds, &visible)) return Crop::Hidden;
        const SDL_Rect s = src ? *src : SDL_Rect{0, 0, texture.Width(), texture.Height()};
        const double kx = double(s.w) / d.w, ky = double(s.h) / d.h;
        const int x0 = s.x + int(std::lround((visible.x - d.x) * kx));
        const int y0 = s.y + int(std::lround((visible.y - d.y) * ky));
        const int x1 = s.x + int(std::lround((visible.x + visible.w - d.x) * kx));
        const int y1 = s.y + int(std::lround((visible.y + visible.h - d.y) * ky));
        srcOut = SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
        dstOut = visible;
        return Crop::Cropped;
    }

    // A recorded copy's texture, blending and tint; the caller adds the rectangles.
    static DrawOp CopyOp(const Texture& texture, Color tint) {
        DrawOp op;
        op.kind = DrawOp::Kind::Copy;
        op.texture = texture.shared_from_this();
        op.blend = !(texture.Opaque() && tint.a >= 1.0f);
        op.r = ToByte(tint.r);
        op.g = ToByte(tint.g);
        op.b = ToByte(tint.b);
        op.a = ToByte(tint.a);
        return op;
    }

    void CopyCropped(const Texture& texture, const SDL_Rect& src, const SDL_Rect& dst, Color tint) {
        DrawOp op = CopyOp(texture, tint);
        op.wholeSource = false;
        op.srcX = src.x;
        op.srcY = src.y;
        op.srcW = src.w;
        op.srcH = src.h;
        op.x = float(dst.x);
        op.y = float(dst.y);
        op.w = float(dst.w);
        op.h = float(dst.h);
        Submit(std::move(op));
    }

    void Copy(const Texture& texture, const SDL_Rect* src, float cx, float cy, float w, float h,
              float rotationDeg, Color tint) {
        FlushFill();
        // Fully transparent (a faded-out label) blends to the pixels already there: nothing to do.
        if (!Usable(texture) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) ||
            !std::isfinite(h) || w == 0.0f || h == 0.0f || ToByte(tint.a) == 0)
            return;
        int flip = SDL_FLIP_NONE;
        if (w < 0) {
            w = -w;
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if (h < 0) {
            h = -h;
            flip |= SDL_FLIP_VERTICAL;
        }
        const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        const double angle = std::isfinite(rotationDeg) ? double(rotationDeg) : 0.0;
        // The plain copy is much cheaper on the software renderer than the rotating one, and an
        // unscaled copy on whole pixels cheaper still.
        const bool exact = !src && std::fabs(w - float(texture.Width())) < 0.01f &&
                           std::fabs(h - float(texture.Height())) < 0.01f;
        SDL_Rect croppedSrc, croppedDst;
        if (angle == 0.0 && flip == SDL_FLIP_NONE && !exact) {
            switch (CropScaled(texture, src, dst, croppedSrc, croppedDst)) {
            case Crop::Hidden: return;
            case Crop::Cropped: CopyCropped(texture, croppedSrc, croppedDst, tint); return;
            case Crop::Inside: break;
            }
        }
        DrawOp op = CopyOp(texture, tint);
        op.wholeSource = !src;
        if (src) {
            op.srcX = src->x;
            op.srcY = src->y;
            op.srcW = src->w;
            op.srcH = src->h;
        }
        op.x = dst.x;
        op.y = dst.y;
        op.w = dst.w;
        op.h = dst.h;
        op.angle = angle;
        op.flip = flip;
        op.exact = angle == 0.0 && flip == SDL_FLIP_NONE && exact;
        Submit(std::move(op));
    }

    // Every call reaches SDL here, as recorded; a large translucent fill takes the fast loop.
    void Execute(const DrawOp& op) {
        if (op.kind == DrawOp::Kind::Fill && op.blend &&
            BlendFill(op.x, op.y, op.w, op.h, op.r, op.g, op.b, op.a))
            return;
        // Tinted or faded: SDL's modulating blitter is the slow one. (A plain blended copy takes its
        // fast path, which rounds differently; it stays SDL's.)
        if (op.kind == DrawOp::Kind::Copy && op.blend &&
            (op.a < 255 || op.r < 255 || op.g < 255 || op.b < 255) && BlendCopy(op))
            return;
        ReplayToSdl(renderer, op);
    }

    // Damage tracking: a software target keeps its pixels, so a frame is drawn only where it
    // differs from the one before (DrawDamaged). Its calls wait here until Present, unless
    // something reads or draws on the target first (then they go now, and the rest as they come).
    bool tracking = false;
    bool direct = false;    // this frame's calls so far are on the target
    bool drawnOver = false; // drawn on through SDL this frame: the next frame is drawn whole
    bool redrawAll = true;  // the target's pixels are not the last frame's
    std::vector<DrawOp> frameOps, lastOps;
    std::vector<PlacedOp> lastPlaced;
    std::size_t gatherFrom = 0; // the noting pass's calls start here
    const void* lastTarget = nullptr;
    PixelRect lastBounds;
    std::size_t damagedArea = 0;
    // The clip as the calls so far leave it, and as the frame found it.
    struct ClipState {
        bool on = false;
        PixelRect rect;
    } clipNow, clipAtStart, clipAtGather;

    void Submit(DrawOp op) {
        FlushFill();
        if (recording) recording->push_back(op);
        if (op.kind == DrawOp::Kind::Clip)
            clipNow = {true, {int(op.x), int(op.y), int(op.w), int(op.h)}};
        else if (op.kind == DrawOp::Kind::Unclip)
            clipNow = {};
        if (!tracking || direct) Execute(op);
        if (tracking) frameOps.push_back(std::move(op));
    }

    void SetSdlClip(const ClipState& c) {
        const SDL_Rect rect{c.rect.x, c.rect.y, c.rect.w, c.rect.h};
        SDL_RenderSetClipRect(renderer, c.on ? &rect : nullptr);
    }

    SDL_Surface* TargetSurface() const {
        return surface ? surface : (window ? SDL_GetWindowSurface(window) : nullptr);
    }

    // The frame's calls so far go on the target now, and the rest as they come.
    void DrawWaiting() {
        FlushFill();
        if (!tracking || direct) return;
        SetSdlClip(clipAtStart);
        for (const DrawOp& op : frameOps) Execute(op);
        direct = true;
    }

    // At Present: the frame's calls, where they change the target, and its bookkeeping.
    void EndFrame() {
        FlushFill();
        if (!tracking) return;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const PixelRect bounds{0, 0, w, h};
        const PixelRect startClip = clipAtStart.on ? Intersect(clipAtStart.rect, bounds) : bounds;
        std::vector<PlacedOp> placed = Place(frameOps, bounds, startClip);
        const void* target = TargetSurface();
        if (!direct) {
            const bool kept = !redrawAll && target == lastTarget && bounds == lastBounds;
            const std::vector<PixelRect> rects =
                kept ? Damage(lastOps, lastPlaced, frameOps, placed, bounds) : std::vector<PixelRect>{bounds};
            DrawDamaged(rects, placed, bounds);
        } else {
            damagedArea = std::size_t(bounds.Area());
        }
        redrawAll = drawnOver;
        drawnOver = direct = false;
        lastTarget = target;
        lastBounds = bounds;
        lastOps.swap(frameOps);
        frameOps.clear();
        lastPlaced = std::move(placed);
        clipAtStart = clipNow;
    }

    // Each rectangle's part of the frame: the calls that touch it, clipped to it.
    void DrawDamaged(const std::vector<PixelRect>& rects, const std::vector<PlacedOp>& placed,
                     const PixelRect& bounds) {
        damagedArea = 0;
        for (const PixelRect& r : rects) {
            damagedArea += std::size_t(r.Area());
            for (const PlacedOp& p : placed) {
                if (Intersect(p.box, r).Empty()) continue;
                const DrawOp& op = frameOps[p.index];
                if (op.kind == DrawOp::Kind::Clear && !(r == bounds)) {
                    // A clear ignores the clip; this is the same pixels written inside it.
                    SetSdlClip({true, r});
                    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(renderer, op.r, op.g, op.b, op.a);
                    const SDL_Rect rect{r.x, r.y, r.w, r.h};
                    SDL_RenderFillRect(renderer, &rect);
                    continue;
                }
                SetSdlClip({true, Intersect(p.clip, r)});
                Execute(op);
            }
        }
        SetSdlClip(clipNow);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
        Log::Error("Renderer: offscreen size " + SizeText(w, h) + " is outside 1.." +
                   std::to_string(kMaxTextureSide));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    AcquireMedia();
    impl->mediaAcquired = true;
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!impl->surface) {
        Log::Error("Renderer: cannot make a " + SizeText(w, h) + " offscreen surface (" + SDL_GetError() +
                   ")");
        return nullptr;
    }
    impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->renderer) {
        Log::Error(std::string("Renderer: cannot make the software renderer (") + SDL_GetError() + ")");
        return nullptr;
    }
    impl->software = true;
    impl->fonts = impl->MakeFonts();
    impl->svgBudget = DefaultSvgBudget(w, h);
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::CreateForWindow(Window& window) {
    auto* sdlWindow = static_cast<SDL_Window*>(window.SdlWindow());
    auto impl = std::make_unique<Impl>();
    AcquireMedia();
    impl->mediaAcquired = true;
    // Without this SDL shows a software frame through a hidden OpenGL texture, which without a GPU
    // (Mesa's CPU rasteriser) costs most of the frame, a tenth of a second of start-up and tens of
    // megabytes; the plain window framebuffer is far cheaper. An accelerated renderer is not
    // affected, and the environment variable still overrides it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl->renderer = RendererChoice::CreateFor(sdlWindow);
    if (!impl->renderer) {
        Log::Error(std::string("Renderer: cannot make a renderer for the window (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(impl->renderer, &info) == 0) {
        Log::Info(std::string("Renderer: using ") + (info.name ? info.name : "?"));
        impl->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    impl->window = sdlWindow;
    impl->fonts = impl->MakeFonts();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl->renderer, &w, &h);
    impl->svgBudget = DefaultSvgBudget(w, h);
    Log::Info("Renderer: sprite textures cached up to " + std::to_string(impl->svgBudget >> 20) + " MB");
    std::unique_ptr<Renderer> made(new Renderer(std::move(impl)));
    made->SetPrefetching(true); // a window has frames to keep on time
    // Only a software renderer keeps the last frame's pixels (an accelerated back buffer is
    // undefined after a present).
    if (made->_impl->software) made->SetDamageTracking(true);
    return made;
}

int Renderer::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    return w;
}

int Renderer::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    return h;
}

bool Renderer::Offscreen() const { return _impl->surface != nullptr; }
void* Renderer::SdlRenderer() const { return _impl->renderer; }
void Renderer::Flush() {
    _impl->DrawWaiting();
    _impl->drawnOver = true;
}

void Renderer::SetDamageTracking(bool on) {
    if (on == _impl->tracking) return;
    _impl->DrawWaiting();
    _impl->tracking = on;
    _impl->frameOps.clear();
    _impl->lastOps.clear();
    _impl->lastPlaced.clear();
    _impl->direct = false;
    _impl->redrawAll = true;
    _impl->clipAtStart = _impl->clipNow;
}

bool Renderer::DamageTracking() const { return _impl->tracking; }
void Renderer::RedrawAll() { _impl->redrawAll = true; }
std::size_t Renderer::DrawnArea() const { return _impl->damagedArea; }

void Renderer::Clear(Color color) {
    _impl->pending.active = false; // covered
    _impl->Submit(Op(DrawOp::Kind::Clear, 0, 0, 0, 0, color));
}

namespace {
// The picture's pixels as ARGB8888 (at exactly w x h when stretched), or null with the reason.
// Safe on any thread.
SDL_Surface* Rasterise(const std::string& svgText, int pixelW, int pixelH, bool stretch, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(svgText.data(), int(svgText.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, pixelW, pixelH);
    SDL_RWclose(rw); // IMG_LoadSizedSVG_RW leaves it open
    if (!surface) {
        error = std::string("not a readable SVG (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_Surface* argb = ToArgb(surface, stretch ? pixelW : surface->w, stretch ? pixelH : surface->h);
    if (!argb) return surface;
    SDL_FreeSurface(surface);
    return argb;
}

bool RasterisableSize(int w, int h) { return w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide; }
} // namespace

void Renderer::SetPrefetching(bool on) {
    if (!on) {
        _impl->StopWorker();
        return;
    }
    if (_impl->worker) return;
    _impl->worker =
        std::make_unique<SvgWorker>([xrgb = _impl->XrgbTarget()](const std::string& svg, int w, int h) {
            std::string error;
            return Impl::InTargetFormat(Rasterise(svg, w, h, true, error), xrgb);
        });
    if (!_impl->worker->Running()) _impl->worker.reset();
}

bool Renderer::Prefetching() const { return _impl->worker != nullptr; }

bool Renderer::Prefetch(const std::string& svgText, int pixelW, int pixelH) {
    if (!_impl->worker || !RasterisableSize(pixelW, pixelH) || svgText.find("<svg") == std::string::npos)
        return false;
    const SvgKey key{std::hash<std::string>{}(svgText), svgText.size(), pixelW, pixelH, true};
    if (_impl->svgs.count(key) || _impl->Flying(key)) return true;
    const std::size_t bytes = std::size_t(pixelW) * std::size_t(pixelH) * 4;
    // Only into room the cache has, or makes by dropping what has not been drawn for a while: what
    // is ahead must not push out what is drawn.
    if (!_impl->MakeRoom(_impl->flightBytes + bytes, _impl->flights.size() + 1)) return false;
    const std::uint64_t id = _impl->nextFlight++;
    if (!_impl->worker->Request(id, svgText, pixelW, pixelH)) return false;
    _impl->flights.emplace(id, Impl::Flight{key, bytes});
    _impl->flightBytes += bytes;
    return true;
}

bool PrefetchNote::Ask(Renderer& r, const Sprite& sprite, int pixelW, int pixelH) {
    if (_sprite == &sprite && _w == pixelW && _h == pixelH && _evictedAt == r.SvgEvictedCount()) return false;
    if (r.Prefetch(sprite.svg, pixelW, pixelH)) {
        _sprite = &sprite;
        _w = pixelW;
        _h = pixelH;
        _evictedAt = r.SvgEvictedCount();
    }
    return true;
}

std::size_t Renderer::SvgPrefetchedCount() const { return _impl->svgPrefetched; }
std::size_t Renderer::SvgEvictedCount() const { return _impl->svgEvicted; }

std::shared_ptr<Texture> Renderer::LoadSvg(const std::string& svgText, int pixelW, int pixelH,
                                           std::string_view sourceName, SvgFit fit) {
    const SvgKey key{std::hash<std::string>{}(svgText), svgText.size(), pixelW, pixelH,
                     fit == SvgFit::Stretch};
    auto& svgs = _impl->svgs;
    if (auto it = svgs.find(key); it != svgs.end()) return _impl->Use(it->second);

    if (!RasterisableSize(pixelW, pixelH)) {
        Log::Error("Renderer: " + std::string(sourceName) + ": size " + SizeText(pixelW, pixelH) +
                   " is outside 1.." + std::to_string(kMaxTextureSide));
    } else if (svgText.find("<svg") == std::string::npos) {
        // SDL_image 2.6 leaks its parse result on text that has no picture; refuse that before it.
        Log::Error("Renderer: " + std::string(sourceName) + ": not an SVG (no <svg> element)");
    } else if (_impl->gathering) {
        _impl->gathering->Note(key, svgText, sourceName);
        return nullptr;
    } else {
        std::string error;
        SDL_Surface* made = Rasterise(svgText, pixelW, pixelH, fit == SvgFit::Stretch, error);
        return _impl->Store(key, true, made, error, sourceName);
    }
    return _impl->Store(key, false, nullptr, {}, sourceName);
}

void Renderer::Impl::Gathering::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (next < jobs.size()) {
            Job& job = jobs[next++];
            lock.unlock();
            const PictureCache::Key kept{job.svg, job.key.w, job.key.h, job.key.stretch, xrgb};
            const bool keep = cache && PictureCache::Worth(kept);
            if (keep) job.made = cache->Load(kept, job.refusal);
            job.loaded = job.made != nullptr;
            if (!job.made) {
                job.made = InTargetFormat(
                    Rasterise(job.svg, job.key.w, job.key.h, job.key.stretch, job.error), xrgb);
                if (keep && job.made) cache->Save(kept, job.made, job.keepingProblem);
            }
            lock.lock();
        } else if (closed) {
            return;
        } else {
            wake.wait(lock);
        }
    }
}

void Renderer::GatherSvgs() {
    _impl->gathering.reset();
    _impl->gatherFrom = _impl->frameOps.size();
    _impl->clipAtGather = _impl->clipNow;
    _impl->gathering = std::make_unique<Impl::Gathering>();
    Impl::Gathering& g = *_impl->gathering;
    g.xrgb = _impl->XrgbTarget();
    g.cache = _impl->pictureCache;
    // SDL_image's SVG rasteriser keeps no shared state (the prefetch worker runs it beside this
    // thread too).
    if (Platform::HasThreads()) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (std::size_t i = 0; i < std::min<std::size_t>(cores - 1, kGatherHelpers); ++i)
            g.helpers.emplace_back([&g] {
                g.Work();
                SDL_TLSCleanup(); // a picture that failed left SDL's error text in this thread
            });
    }
}

std::size_t Renderer::MakeGatheredSvgs() {
    if (!_impl->gathering) return 0;
    std::unique_ptr<Impl::Gathering> g = std::move(_impl->gathering);
    g->Close();
    // What the noting pass drew lacks its pictures and is drawn over: it need not be drawn at all.
    if (_impl->tracking && !_impl->direct && _impl->gatherFrom <= _impl->frameOps.size()) {
        _impl->frameOps.resize(_impl->gatherFrom);
        _impl->clipNow = _impl->clipAtGather;
    }
    for (Impl::Gathering::Job& job : g->jobs) {
        if (!job.refusal.empty() && g->cache)
            Log::Warning(
                "Renderer: " + g->cache->PathOf({job.svg, job.key.w, job.key.h, job.key.stretch, g->xrgb}) +
                ", the kept picture of " + job.name + ", is " + job.refusal + "; made again");
        if (!job.keepingProblem.empty() && !_impl->pictureCacheWarned) {
            _impl->pictureCacheWarned = true;
            Log::Warning("Renderer: pictures are not kept between starts: " + job.keepingProblem);
        }
        if (!_impl->svgs.count(job.key))
            _impl->Store(job.key, true, job.made, job.error, job.name, job.loaded);
        else if (job.made)
            SDL_FreeSurface(job.made);
        job.made = nullptr;
    }
    return g->jobs.size();
}

std::shared_ptr<Texture> Renderer::CachedSvgNear(const std::string& svgText, int pixelW, int pixelH,
                                                 bool anyScale) {
    if (pixelW <= 0 || pixelH <= 0) return nullptr;
    const std::size_t hash = std::hash<std::string>{}(svgText);
    Impl::SvgEntry* best = nullptr;
    double bestDistance = 0;
    for (auto& [key, entry] : _impl->svgs) {
        if (key.hash != hash || key.length != svgText.size() || !key.stretch || !entry.texture) continue;
        // Nearest by scale, up or down alike, and not beyond half again either way on a side (a
        // blast that grows from a dot would otherwise be its first texture blown up).
        const double dw = std::fabs(std::log(double(key.w) / pixelW)),
                     dh = std::fabs(std::log(double(key.h) / pixelH));
        if (!anyScale && (dw > kNearReach || dh > kNearReach)) continue;
        const double d = dw + dh;
        if (!best || d < bestDistance) {
            best = &entry;
            bestDistance = d;
        }
    }
    return best ? _impl->Use(*best) : nullptr;
}

void Renderer::BeginFrame() {
    ++_impl->frame;
    if (_impl->fonts) _impl->fonts->BeginFrame();
    _impl->Adopt();
}

std::size_t Renderer::SvgCacheBytes() const { return _impl->svgBytes; }
std::size_t Renderer::SvgCacheBudget() const { return _impl->svgBudget; }
void Renderer::SetSvgCacheBudget(std::size_t bytes) {
    _impl->svgBudget = bytes;
    _impl->Evict();
}
std::size_t Renderer::SvgRasterisedCount() const { return _impl->svgRasterised; }
std::size_t Renderer::SvgLoadedCount() const { return _impl->svgLoaded; }

void Renderer::SetPictureCache(const std::string& dir) {
    _impl->pictureCache = dir.empty() ? nullptr : std::make_shared<const PictureCache>(dir);
}

std::shared_ptr<Texture> Renderer::LoadSvgFile(const std::string& path, int pixelW, int pixelH) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Renderer: cannot read SVG file '" + path + "'");
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadSvg(text.str(), pixelW, pixelH, "SVG file '" + path + "'");
}

std::shared_ptr<Texture> Renderer::LoadPng(const std::string& path) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) {
        Log::Error("Renderer: cannot load PNG '" + path + "' (" + SDL_GetError() + ")");
        return nullptr;
    }
    auto texture = _impl->MakeTexture(surface);
    SDL_FreeSurface(surface);
    if (!texture) Log::Error("Renderer: cannot make a texture from '" + path + "' (" + SDL_GetError() + ")");
    return texture;
}

void Renderer::DrawTexture(const Texture& texture, float centerX, float centerY, float w, float h,
                           float rotationDeg, Color tint) {
    _impl->Copy(texture, nullptr, centerX, centerY, w, h, rotationDeg, tint);
}

void Renderer::DrawTextureRegion(const Texture& texture, float srcX, float srcY, float srcW, float srcH,
                                 float centerX, float centerY, float w, float h, float rotationDeg,
                                 Color tint) {
    if (!_impl->Usable(texture)) return;
    // SDL takes whole texels for the source.
    const float tw = float(texture.Width()), th = float(texture.Height());
    const float x0 = std::clamp(srcX, 0.0f, 1.0f) * tw, y0 = std::clamp(srcY, 0.0f, 1.0f) * th;
    const float x1 = std::clamp(srcX + srcW, 0.0f, 1.0f) * tw, y1 = std::clamp(srcY + srcH, 0.0f, 1.0f) * th;
    if (!(x1 > x0) || !(y1 > y0)) return;
    const int left = int(std::lround(x0)), top = int(std::lround(y0));
    const SDL_Rect src{left, top, std::max(1, int(std::lround(x1)) - left),
                       std::max(1, int(std::lround(y1)) - top)};
    _impl->Copy(texture, &src, centerX, centerY, w, h, rotationDeg, tint);
}

void Renderer::DrawTextureFill(const Texture& texture, float centerX, float centerY, float w, float h,
                               float fillFraction, bool horizontal, Color tint) {
    const float f = std::isfinite(fillFraction) ? std::clamp(fillFraction, 0.0f, 1.0f) : 0.0f;
    if (f <= 0.0f) return;
    if (horizontal) {
        const float left = centerX - w * 0.5f;
        DrawTextureRegion(texture, 0, 0, f, 1, left + w * f * 0.5f, centerY, w * f, h, 0, tint);
    } else {
        const float bottom = centerY + h * 0.5f;
        DrawTextureRegion(texture, 0, 1 - f, 1, f, centerX, bottom - h * f * 0.5f, w, h * f, 0, tint);
    }
}

void Renderer::FillRect(float x, float y, float w, float h, Color color) {
    if (!(w > 0) || !(h > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
    auto& p = _impl->pending;
    if (p.active && p.x == x && p.y == y && p.w == w && p.h == h) {
        // Over the waiting fill's very box: an opaque fill hides it, a translucent one joins it.
        p.color = color.a >= 1.0f ? color : Impl::Over(p.color, color);
    } else {
        _impl->FlushFill();
        p = {true, x, y, w, h, color};
    }
    if (p.color.a >= 1.0f) _impl->FlushFill();
}

void Renderer::SetClip(float x, float y, float w, float h) {
    _impl->FlushFill();
    SDL_Rect rect{0, 0, 0, 0};
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
        // Whole pixels that the rectangle touches at all.
        const int left = int(std::floor(x)), top = int(std::floor(y));
        rect = SDL_Rect{left, top, int(std::ceil(x + w)) - left, int(std::ceil(y + h)) - top};
    }
    _impl->Submit(Op(DrawOp::Kind::Clip, float(rect.x), float(rect.y), float(rect.w), float(rect.h), {}));
}

void Renderer::ClearClip() { _impl->Submit(Op(DrawOp::Kind::Unclip, 0, 0, 0, 0, {})); }

void Renderer::Record(std::vector<DrawOp>* list) {
    _impl->FlushFill();
    _impl->recording = list;
}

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

void Renderer::DrawText(const std::string& utf8, float centerX, float centerY, float pixelHeight, Color color,
                        TextAlign align, bool bold, bool reuseNearest) {
    int size = 0;
    float scale = 1;
    if (!_impl->fonts || !TextScale(pixelHeight, size, scale)) return;
    std::shared_ptr<Texture> texture;
    bool wholeSize = false;
    // A cached rendering within `reach` font sizes of `around`, nearest first, either way; its
    // size, or 0 when there is none.
    auto nearest = [&](int around, int reach) {
        for (int d = 0; d <= reach; ++d) {
            for (int candidate : {around - d, around + d}) {
                if (candidate < 1 || candidate > FontCache::kMaxPixelSize) continue;
                if ((texture = _impl->fonts->Find(utf8, candidate, bold, align))) {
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
        if (_impl->SettledText(utf8, bold, align, pixelHeight)) {
            texture = _impl->fonts->Get(utf8, own, bold, align);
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
    if (!texture) texture = _impl->fonts->Get(utf8, size, bold, align);
    if (!texture) return;
    float w = float(texture->Width()) * scale, h = float(texture->Height()) * scale;
    // Also within a pixel and a half of its own size (under a pixel on each side): copied unscaled.
    if (wholeSize ||
        (std::fabs(w - float(texture->Width())) <= 1.5f && std::fabs(h - float(texture->Height())) <= 1.5f)) {
        w = float(texture->Width());
        h = float(texture->Height());
    }
    const float left = align == TextAlign::Left     ? centerX
                       : align == TextAlign::Center ? centerX - w * 0.5f
                                                    : centerX - w;
    _impl->Copy(*texture, nullptr, left + w * 0.5f, centerY, w, h, 0, color);
}

bool Renderer::PrepareText(const std::string& utf8, float pixelHeight, bool bold, TextAlign align) {
    FontCache* fonts = _impl->fonts.get();
    if (!fonts || utf8.empty() || !std::isfinite(pixelHeight) || pixelHeight < 0.5f) return false;
    const int own = WholeFontSize(pixelHeight);
    if (fonts->Find(utf8, own, bold, align)) return false;
    int w = 0, h = 0;
    fonts->Measure(utf8, own, bold, w, h);
    // Into room the cache has, or makes from texts not drawn for a while.
    if (!fonts->MakeRoom(std::size_t(w) * std::size_t(h) * 4, kTextStaleFrames)) return false;
    return fonts->Get(utf8, own, bold, align) != nullptr;
}

void Renderer::MeasureText(const std::string& utf8, float pixelHeight, bool bold, float& w, float& h) {
    w = h = 0;
    int size = 0;
    float scale = 1;
    if (!_impl->fonts || !TextScale(pixelHeight, size, scale)) return;
    int iw = 0, ih = 0;
    _impl->fonts->Measure(utf8, size, bold, iw, ih);
    w = float(iw) * scale;
    h = float(ih) * scale;
}

bool Renderer::SetFontFiles(const std::string& regularPath, const std::string& boldPath) {
    if (regularPath.empty()) {
        Log::Error("Renderer: no regular font file given");
        return false;
    }
    auto fonts = _impl->MakeFonts(regularPath, boldPath);
    if (!fonts->HasFont()) return false;
    _impl->fonts = std::move(fonts);
    return true;
}

bool Renderer::HasFont() const { return _impl->fonts && _impl->fonts->HasFont(); }
std::size_t Renderer::CachedTextCount() const { return _impl->fonts ? _impl->fonts->CachedTextCount() : 0; }
std::size_t Renderer::CachedTextBytes() const { return _impl->fonts ? _impl->fonts->CachedTextBytes() : 0; }
std::size_t Renderer::TextCacheCapacity() const { return _impl->fonts ? _impl->fonts->Capacity() : 0; }

namespace {
// An SDL stream that appends to a byte vector: the PNG is made in memory, then written to the file with
// every error checked (SDL's file stream drops the one a full disk gives when it is closed).
SDL_RWops* VectorStream(std::vector<char>& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return Sint64(static_cast<std::vector<char>*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        // Only telling the position is needed.
        auto* v = static_cast<std::vector<char>*>(self->hidden.unknown.data1);
        return whence == RW_SEEK_CUR || whence == RW_SEEK_END ? Sint64(v->size()) : SDL_SetError("no seek");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* v = static_cast<std::vector<char>*>(self->hidden.unknown.data1);
        const char* bytes = static_cast<const char*>(data);
        v->insert(v->end(), bytes, bytes + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}
} // namespace

bool Renderer::SavePng(const std::string& path) {
    _impl->DrawWaiting();
    const int w = Width(), h = Height();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot && SDL_RenderReadPixels(_impl->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                           shot->pitch) == 0;
    std::vector<char> png;
    SDL_RWops* stream = ok ? VectorStream(png) : nullptr;
    ok = ok && stream && IMG_SavePNG_RW(shot, stream, 1) == 0 && !png.empty();
    std::string why = ok ? "" : SDL_GetError();
    if (shot) SDL_FreeSurface(shot);
    if (ok) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ok = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
        ok = ok && std::fflush(file) == 0;
        if (!ok) why = std::strerror(errno);
        if (file && std::fclose(file) != 0 && ok) {
            ok = false;
            why = std::strerror(errno);
        }
    }
    if (!ok) Log::Error("Renderer: cannot write screenshot '" + path + "' (" + why + ")");
    return ok;
}

bool Renderer::ReadPixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    _impl->DrawWaiting();
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
    const SDL_Rect rect{x, y, 1, 1};
    Uint32 pixel = 0;
    if (SDL_RenderReadPixels(_impl->renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return false;
    r = Uint8(pixel >> 16);
    g = Uint8(pixel >> 8);
    b = Uint8(pixel);
    return true;
}

void Renderer::Present() {
    _impl->EndFrame();
    SDL_RenderPresent(_impl->renderer);
}

} // namespace eng
