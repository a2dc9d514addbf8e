#include "platform/render/SvgCache.h"

#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/render/PictureCache.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace eng {
namespace {

// How far CachedNear reaches on each side: a factor of 1.5 (its logarithm).
const double kNearReach = std::log(1.5);
// Threads besides the caller's that rasterise a gathered frame's pictures.
constexpr std::size_t kGatherHelpers = 3;
constexpr std::size_t kMinBudget = std::size_t(24) << 20;
// An entry not drawn for this many frames (ten seconds) may make room for one made ahead.
constexpr std::uint64_t kStaleFrames = 600;

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

bool RasterisableSize(int w, int h) { return w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide; }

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

// What making the texture would do to the pixels on the renderer's thread, done by the thread
// that made them: the opacity scan and, for an opaque picture, the XRGB format (for a
// full-screen tile, most of the time making its texture took). Safe on any thread.
SDL_Surface* InTargetFormat(SDL_Surface* made, bool xrgbTarget) {
    if (made && xrgbTarget && AllOpaque(made)) {
        if (SDL_Surface* same = SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_RGB888, 0)) {
            SDL_FreeSurface(made);
            made = same;
        }
    }
    return made;
}

} // namespace

bool AllOpaque(SDL_Surface* s) {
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

// A first frame's pictures (Gather): each is rasterised by the first free helper as soon as it is
// noted, so the screen-sized tile the world notes first is under way while the pages are noted;
// MakeGathered then lends its own thread, waits for the helpers and caches it all.
struct SvgCache::Gatherer {
    struct Job {
        Key key;
        std::string svg, name;
        SDL_Surface* made = nullptr;
        std::string error;
        bool loaded = false;                 // read from the picture folder
        std::string refusal, keepingProblem; // the picture folder's, logged by the renderer's thread
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs; // references stay valid as jobs are added
    std::size_t next = 0;
    bool closed = false;
    bool xrgb = false;
    std::shared_ptr<const PictureCache> folder;
    std::vector<std::thread> helpers;

    // Takes jobs until none is left and no more will come.
    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (next < jobs.size()) {
                Job& job = jobs[next++];
                lock.unlock();
                const PictureCache::Key kept{job.svg, job.key.w, job.key.h, job.key.stretch, xrgb};
                const bool keep = folder && PictureCache::Worth(kept);
                if (keep) job.made = folder->Load(kept, job.refusal);
                job.loaded = job.made != nullptr;
                if (!job.made) {
                    job.made = InTargetFormat(
                        Rasterise(job.svg, job.key.w, job.key.h, job.key.stretch, job.error), xrgb);
                    if (keep && job.made) folder->Save(kept, job.made, job.keepingProblem);
                }
                lock.lock();
            } else if (closed) {
                return;
            } else {
                wake.wait(lock);
            }
        }
    }
    // Notes a picture, once.
    void Note(const Key& key, const std::string& svg, std::string_view name) {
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
    ~Gatherer() {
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

std::size_t SvgCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = k.hash;
    for (std::size_t v : {k.length, std::size_t(k.w), std::size_t(k.h), std::size_t(k.stretch)})
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

std::size_t SvgCache::DefaultBudget(int w, int h) {
    return std::max(kMinBudget,
                    std::size_t(6) * std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4);
}

SvgCache::SvgCache(MakeTexture makeTexture, XrgbTarget xrgbTarget)
    : _makeTexture(std::move(makeTexture)), _xrgbTarget(std::move(xrgbTarget)), _budget(kMinBudget) {}

SvgCache::~SvgCache() {
    _gathering.reset();
    StopWorker();
}

SvgCache::Key SvgCache::KeyOf(const std::string& svgText, int w, int h, bool stretch) {
    return Key{std::hash<std::string>{}(svgText), svgText.size(), w, h, stretch};
}

bool SvgCache::Flying(const Key& key) const {
    for (const auto& [id, f] : _flights)
        if (f.key == key) return true;
    return false;
}

// Textures from the pictures the worker finished, a few megabytes a frame at most (making a
// texture copies its pixels). One that no longer fits without evicting is dropped: a guess
// never pushes out what was drawn.
void SvgCache::Adopt() {
    if (!_worker) return;
    for (SvgWorker::Done& d : _worker->TakeDone()) _ready.push_back(d);
    std::size_t adopted = 0, i = 0;
    for (; i < _ready.size() && adopted < (std::size_t(8) << 20); ++i) {
        SDL_Surface* made = _ready[i].surface;
        const auto f = _flights.find(_ready[i].id);
        if (f == _flights.end()) {
            if (made) SDL_FreeSurface(made);
            continue;
        }
        const Flight flight = f->second;
        _flights.erase(f);
        _flightBytes -= flight.bytes;
        if (!made) continue;
        if (!_entries.count(flight.key) && MakeRoom(flight.bytes, 1)) {
            if (auto texture = _makeTexture(made)) {
                _entries.emplace(flight.key, Entry{texture, flight.bytes, _frame - 1});
                _bytes += flight.bytes;
                ++_prefetched;
                adopted += flight.bytes;
            }
        }
        SDL_FreeSurface(made);
    }
    _ready.erase(_ready.begin(), _ready.begin() + std::ptrdiff_t(i));
}

// Caches what a rasterisation made (taking the surface), or its failure, logged once: asked
// again, a failure stays quiet. Without `rasterised` the request was refused (and logged) before.
// `loaded`: read back from the picture folder rather than rasterised.
std::shared_ptr<Texture> SvgCache::Store(const Key& key, bool rasterised, SDL_Surface* made,
                                         const std::string& error, std::string_view sourceName, bool loaded) {
    std::shared_ptr<Texture> texture;
    if (rasterised) {
        ++(loaded ? _loaded : _rasterised);
        if (!made) {
            Log::Error("Renderer: " + std::string(sourceName) + ": " + error);
        } else {
            texture = _makeTexture(made);
            SDL_FreeSurface(made);
            if (!texture)
                Log::Error("Renderer: " + std::string(sourceName) + ": cannot make a texture (" +
                           SDL_GetError() + ")");
        }
    }
    Entry entry{texture, texture ? std::size_t(texture->Width()) * std::size_t(texture->Height()) * 4 : 0,
                _frame};
    _bytes += entry.bytes;
    _entries.emplace(key, std::move(entry));
    Evict();
    return texture;
}

std::shared_ptr<Texture> SvgCache::Use(Entry& e) {
    e.lastUsed = _frame;
    return e.texture;
}

// Room for `bytes` and `entries` more within the bounds, dropping only textures not drawn for
// kStaleFrames (an old zoom step, a skin looked at once), oldest first; false when there is not
// enough of them.
bool SvgCache::MakeRoom(std::size_t bytes, std::size_t entries) {
    const std::uint64_t staleBefore = _frame > kStaleFrames ? _frame - kStaleFrames : 0;
    while (_bytes + bytes > _budget || _entries.size() + entries > kMaxEntries)
        if (!DropOldest(staleBefore)) return false;
    return true;
}

// Drops the least recently used texture last drawn before frame `before`; false when none was.
bool SvgCache::DropOldest(std::uint64_t before) {
    auto oldest = _entries.end();
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        if (it->second.lastUsed < before &&
            (oldest == _entries.end() || it->second.lastUsed < oldest->second.lastUsed))
            oldest = it;
    if (oldest == _entries.end()) return false;
    _bytes -= oldest->second.bytes;
    _entries.erase(oldest);
    ++_evicted;
    return true;
}

// Least recently used first, never one drawn in this frame: a frame that needs more than the
// bound keeps its textures (rasterising them again next frame would cost far more).
void SvgCache::Evict() {
    while (_bytes > _budget || _entries.size() > kMaxEntries)
        if (!DropOldest(_frame)) return;
}

// Stops the worker and drops every picture on its way or waiting to be adopted.
void SvgCache::StopWorker() {
    _worker.reset();
    for (SvgWorker::Done& d : _ready)
        if (d.surface) SDL_FreeSurface(d.surface);
    _ready.clear();
    _flights.clear();
    _flightBytes = 0;
}

void SvgCache::SetPrefetching(bool on) {
    if (!on) {
        StopWorker();
        return;
    }
    if (_worker) return;
    _worker = std::make_unique<SvgWorker>([xrgb = _xrgbTarget()](const std::string& svg, int w, int h) {
        std::string error;
        return InTargetFormat(Rasterise(svg, w, h, true, error), xrgb);
    });
    if (!_worker->Running()) _worker.reset();
}

bool SvgCache::Prefetch(const std::string& svgText, int pixelW, int pixelH) {
    if (!_worker || !RasterisableSize(pixelW, pixelH) || svgText.find("<svg") == std::string::npos)
        return false;
    const Key key = KeyOf(svgText, pixelW, pixelH, true);
    if (_entries.count(key) || Flying(key)) return true;
    const std::size_t bytes = std::size_t(pixelW) * std::size_t(pixelH) * 4;
    // Only into room the cache has, or makes by dropping what has not been drawn for a while: what
    // is ahead must not push out what is drawn.
    if (!MakeRoom(_flightBytes + bytes, _flights.size() + 1)) return false;
    const std::uint64_t id = _nextFlight++;
    if (!_worker->Request(id, svgText, pixelW, pixelH)) return false;
    _flights.emplace(id, Flight{key, bytes});
    _flightBytes += bytes;
    return true;
}

void SvgCache::Keep(const std::string& svgText, int pixelW, int pixelH) {
    if (auto it = _entries.find(KeyOf(svgText, pixelW, pixelH, true)); it != _entries.end()) Use(it->second);
}

std::shared_ptr<Texture> SvgCache::Load(const std::string& svgText, int pixelW, int pixelH,
                                        std::string_view sourceName, bool stretch) {
    const Key key = KeyOf(svgText, pixelW, pixelH, stretch);
    if (auto it = _entries.find(key); it != _entries.end()) return Use(it->second);

    if (!RasterisableSize(pixelW, pixelH)) {
        Log::Error("Renderer: " + std::string(sourceName) + ": size " + SizeText(pixelW, pixelH) +
                   " is outside 1.." + std::to_string(kMaxTextureSide));
    } else if (svgText.find("<svg") == std::string::npos) {
        // SDL_image 2.6 leaks its parse result on text that has no picture; refuse that before it.
        Log::Error("Renderer: " + std::string(sourceName) + ": not an SVG (no <svg> element)");
    } else if (_gathering) {
        _gathering->Note(key, svgText, sourceName);
        return nullptr;
    } else {
        std::string error;
        SDL_Surface* made = Rasterise(svgText, pixelW, pixelH, stretch, error);
        return Store(key, true, made, error, sourceName);
    }
    return Store(key, false, nullptr, {}, sourceName);
}

void SvgCache::Gather() {
    _gathering.reset();
    _gathering = std::make_unique<Gatherer>();
    Gatherer& g = *_gathering;
    g.xrgb = _xrgbTarget();
    g.folder = _folder;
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

std::size_t SvgCache::MakeGathered() {
    if (!_gathering) return 0;
    std::unique_ptr<Gatherer> g = std::move(_gathering);
    g->Close();
    for (Gatherer::Job& job : g->jobs) {
        if (!job.refusal.empty() && g->folder)
            Log::Warning(
                "Renderer: " + g->folder->PathOf({job.svg, job.key.w, job.key.h, job.key.stretch, g->xrgb}) +
                ", the kept picture of " + job.name + ", is " + job.refusal + "; made again");
        if (!job.keepingProblem.empty() && !_folderWarned) {
            _folderWarned = true;
            Log::Warning("Renderer: pictures are not kept between starts: " + job.keepingProblem);
        }
        if (!_entries.count(job.key))
            Store(job.key, true, job.made, job.error, job.name, job.loaded);
        else if (job.made)
            SDL_FreeSurface(job.made);
        job.made = nullptr;
    }
    return g->jobs.size();
}

std::shared_ptr<Texture> SvgCache::CachedNear(const std::string& svgText, int pixelW, int pixelH,
                                              bool anyScale) {
    if (pixelW <= 0 || pixelH <= 0) return nullptr;
    const std::size_t hash = std::hash<std::string>{}(svgText);
    Entry* best = nullptr;
    double bestDistance = 0;
    for (auto& [key, entry] : _entries) {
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
    return best ? Use(*best) : nullptr;
}

void SvgCache::BeginFrame() {
    ++_frame;
    Adopt();
}

void SvgCache::SetBudget(std::size_t bytes) {
    _budget = bytes;
    Evict();
}

void SvgCache::SetPictureFolder(const std::string& dir) {
    _folder = dir.empty() ? nullptr : std::make_shared<const PictureCache>(dir);
}

} // namespace eng
