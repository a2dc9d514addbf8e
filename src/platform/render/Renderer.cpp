#include "platform/render/Renderer.h"

#include "platform/engine/Log.h"
#include "platform/render/BlendLoops.h"
#include "platform/render/Damage.h"
#include "platform/render/DrawReplay.h"
#include "platform/render/OffscreenTarget.h"
#include "platform/render/SvgCache.h"
#include "platform/render/TextCache.h"
#include "platform/render/Window.h"
#include "platform/render/WindowTarget.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace eng {
namespace {

// SDL_image is started once for all renderers and stopped with the last; IMG_Quit is not counted by
// SDL_image itself. SDL_ttf counts its own starts (FontCache), SDL counts video (Window), and the
// offscreen path needs neither a display nor SDL's video subsystem.
int& MediaUsers() {
    static int users = 0;
    return users;
}

void AcquireMedia() {
    if (MediaUsers()++ > 0) return;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        Log::Warning(std::string("Renderer: SDL_image has no PNG support (") + SDL_GetError() + ")");
}

void ReleaseMedia() {
    if (--MediaUsers() == 0) IMG_Quit();
}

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

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

struct Renderer::Impl {
    std::unique_ptr<RenderTarget> target;
    SDL_Renderer* renderer = nullptr; // the target's
    bool software = false;            // SDL's software renderer draws into a surface we can reach
    bool mediaAcquired = false;
    // Textures hold a weak reference: once this goes they know SDL freed them with the renderer.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::unique_ptr<TextCache> text;
    std::unique_ptr<SvgCache> svgs;
    std::vector<DrawOp>* recording = nullptr;
    std::uint64_t step = 0; // BeginFrame's
    FrameCosts costs, lastCosts;

    explicit Impl(std::unique_ptr<RenderTarget> made) : target(std::move(made)) {
        renderer = target->Sdl();
        software = target->Software();
        AcquireMedia();
        mediaAcquired = true;
        text = std::make_unique<TextCache>([this](void* s) {
            ++costs.texts;
            return MakeTexture(static_cast<SDL_Surface*>(s));
        });
        svgs = std::make_unique<SvgCache>([this](SDL_Surface* s) { return MakeTexture(s); },
                                          [this] { return XrgbTarget(); });
        svgs->SetBudget(SvgCache::DefaultBudget(target->Width(), target->Height()));
    }

    ~Impl() {
        frameOps.clear();
        lastOps.clear();
        svgs.reset();
        text.reset();
        alive.reset();
        target.reset();
        if (mediaAcquired) ReleaseMedia();
    }

    // Whether opaque pictures are best kept in XRGB (a software renderer drawing to an X11 window).
    bool XrgbTarget() const {
        const SDL_Surface* surface = TargetSurface();
        return software && surface && surface->format->format == SDL_PIXELFORMAT_RGB888;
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
        SDL_Surface* surface = BlendTarget(rect, hidden);
        if (!surface) return false;
        if (hidden) return true;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        BlendFillRect(surface, rect, r, g, b, a);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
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
        SDL_Surface* surface = BlendTarget(rect, hidden);
        if (!surface) return false;
        if (hidden) return true;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(sdl, nullptr, &pixels, &pitch) != 0) return false;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            SDL_UnlockTexture(sdl);
            return false;
        }
        const Uint32 mods = (Uint32(op.a) << 24) | (Uint32(op.r) << 16) | (Uint32(op.g) << 8) | op.b;
        BlendCopyRect(surface, rect, whole.x, whole.y, pixels, pitch, mods);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UnlockTexture(sdl);
        return true;
    }

    // While the view zooms (the game-over pulse) every sprite is a scaled copy, which SDL's software
    // renderer blends through its generic per-pixel blitter: most of such a frame. A scaled blended
    // copy of a readable texture that SDL would not clip (wholly inside the target and the clip) is
    // done here, stepping through the texels and blending as that blitter does. False (SDL then
    // does it) for anything else.
    std::vector<std::uint32_t> scaledRow;
    bool BlendScaled(const DrawOp& op) {
        if (!software || op.exact || op.angle != 0.0 || op.flip != 0 || !op.texture || !op.texture->_readable)
            return false;
        const int tw = op.texture->Width(), th = op.texture->Height();
        SDL_Rect src = op.wholeSource ? SDL_Rect{0, 0, tw, th} : SDL_Rect{op.srcX, op.srcY, op.srcW, op.srcH};
        // The whole pixels SDL makes of the destination.
        SDL_Rect dst{int(op.x), int(op.y), int(op.w), int(op.h)};
        if (dst.w <= 0 || dst.h <= 0 || (dst.w == src.w && dst.h == src.h) || src.w <= 0 || src.h <= 0 ||
            src.x < 0 || src.y < 0 || src.x + src.w > tw || src.y + src.h > th || src.w > 0x7fff ||
            src.h > 0x7fff)
            return false;
        SDL_Surface* surface = TargetSurface();
        if (!surface || surface->format->BytesPerPixel != 4) return false;
        const Uint32 format = surface->format->format;
        if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return false;
        // Past the target's edge SDL scales through a temporary surface (CropScaled keeps most
        // copies inside); the clip it cuts by as ClipScaled does.
        SDL_Rect viewport, clip;
        SDL_RenderGetViewport(renderer, &viewport);
        SDL_RenderGetClipRect(renderer, &clip);
        const SDL_Rect bounds{0, 0, surface->w, surface->h};
        if (viewport.x != 0 || viewport.y != 0 || dst.x < 0 || dst.y < 0 || dst.x + dst.w > bounds.w ||
            dst.y + dst.h > bounds.h)
            return false;
        if (!SDL_RenderIsClipEnabled(renderer) || !SDL_IntersectRect(&clip, &bounds, &clip))
            clip = SDL_RenderIsClipEnabled(renderer) ? SDL_Rect{0, 0, 0, 0} : bounds;
        if (SDL_RenderFlush(renderer) != 0) return false;
        if (!ClipScaled(clip, tw, th, src, dst)) return true;
        auto* sdl = static_cast<SDL_Texture*>(op.texture->SdlTexture());
        void* pixels = nullptr;
        int pitch = 0;
        if (!sdl || SDL_LockTexture(sdl, nullptr, &pixels, &pitch) != 0) return false;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            SDL_UnlockTexture(sdl);
            return false;
        }
        if (scaledRow.size() < std::size_t(dst.w)) scaledRow.resize(std::size_t(dst.w));
        const Uint32 mods = (Uint32(op.a) << 24) | (Uint32(op.r) << 16) | (Uint32(op.g) << 8) | op.b;
        BlendScaledRect(surface, dst, pixels, pitch, src, mods, scaledRow.data());
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UnlockTexture(sdl);
        return true;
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
        if (op.kind == DrawOp::Kind::Copy && op.blend && BlendScaled(op)) return;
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

    SDL_Surface* TargetSurface() const { return target->Surface(); }

    // The frame's calls so far go on the target now, and the rest as they come.
    void DrawWaiting() {
        FlushFill();
        if (!tracking || direct) return;
        SetSdlClip(clipAtStart);
        for (const DrawOp& op : frameOps) Execute(op);
        direct = true;
    }

    // At Present: the frame's calls, where they change the target, and its bookkeeping. With
    // tracking, the rectangles in which the frame differs from the last one; else null.
    std::vector<PixelRect> changed;
    const std::vector<PixelRect>* EndFrame() {
        FlushFill();
        if (!tracking) return nullptr;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const PixelRect bounds{0, 0, w, h};
        const PixelRect startClip = clipAtStart.on ? Intersect(clipAtStart.rect, bounds) : bounds;
        std::vector<PlacedOp> placed = Place(frameOps, bounds, startClip);
        const void* target = TargetSurface();
        if (!direct) {
            const bool kept = !redrawAll && target == lastTarget && bounds == lastBounds;
            changed =
                kept ? Damage(lastOps, lastPlaced, frameOps, placed, bounds) : std::vector<PixelRect>{bounds};
            DrawDamaged(changed, placed, bounds);
        } else {
            changed.assign(1, bounds);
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
        return &changed;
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
    std::unique_ptr<RenderTarget> target = OffscreenTarget::Create(w, h);
    if (!target) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::make_unique<Impl>(std::move(target))));
}

std::unique_ptr<Renderer> Renderer::CreateForWindow(Window& window) {
    std::unique_ptr<RenderTarget> target = WindowTarget::Create(static_cast<SDL_Window*>(window.SdlWindow()));
    if (!target) return nullptr;
    std::unique_ptr<Renderer> made(new Renderer(std::make_unique<Impl>(std::move(target))));
    Log::Info("Renderer: sprite textures cached up to " + std::to_string(made->SvgCacheBudget() >> 20) +
              " MB");
    made->SetPrefetching(true); // a window has frames to keep on time
    // Only a software renderer keeps the last frame's pixels (an accelerated back buffer is
    // undefined after a present).
    if (made->_impl->software) made->SetDamageTracking(true);
    return made;
}

int Renderer::Width() const { return _impl->target->Width(); }
int Renderer::Height() const { return _impl->target->Height(); }
bool Renderer::Offscreen() const { return _impl->target->Offscreen(); }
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

void Renderer::RedrawAll() { _impl->redrawAll = true; }
std::size_t Renderer::DrawnArea() const { return _impl->damagedArea; }

void Renderer::Clear(Color color) {
    _impl->pending.active = false; // covered
    _impl->Submit(Op(DrawOp::Kind::Clear, 0, 0, 0, 0, color));
}

void Renderer::SetPrefetching(bool on) { _impl->svgs->SetPrefetching(on); }
bool Renderer::Prefetching() const { return _impl->svgs->Prefetching(); }
bool Renderer::Prefetch(const std::string& svgText, int pixelW, int pixelH) {
    return _impl->svgs->Prefetch(svgText, pixelW, pixelH);
}
std::size_t Renderer::SvgPrefetchedCount() const { return _impl->svgs->PrefetchedCount(); }
std::size_t Renderer::SvgEvictedCount() const { return _impl->svgs->EvictedCount(); }

std::shared_ptr<Texture> Renderer::LoadSvg(const std::string& svgText, int pixelW, int pixelH,
                                           std::string_view sourceName, SvgFit fit) {
    const std::size_t before = _impl->svgs->RasterisedCount();
    const auto start = std::chrono::steady_clock::now();
    auto texture = _impl->svgs->Load(svgText, pixelW, pixelH, sourceName, fit == SvgFit::Stretch);
    if (const std::size_t made = _impl->svgs->RasterisedCount() - before; made > 0) {
        _impl->costs.svgs += made;
        _impl->costs.svgMs += MsSince(start);
    }
    return texture;
}

void Renderer::GatherSvgs() {
    _impl->gatherFrom = _impl->frameOps.size();
    _impl->clipAtGather = _impl->clipNow;
    _impl->svgs->Gather();
}

std::size_t Renderer::MakeGatheredSvgs() {
    if (!_impl->svgs->Gathering()) return 0;
    // What the noting pass drew lacks its pictures and is drawn over: it need not be drawn at all.
    if (_impl->tracking && !_impl->direct && _impl->gatherFrom <= _impl->frameOps.size()) {
        _impl->frameOps.resize(_impl->gatherFrom);
        _impl->clipNow = _impl->clipAtGather;
    }
    return _impl->svgs->MakeGathered();
}

void Renderer::KeepSvg(const std::string& svgText, int pixelW, int pixelH) {
    _impl->svgs->Keep(svgText, pixelW, pixelH);
}

std::shared_ptr<Texture> Renderer::CachedSvgNear(const std::string& svgText, int pixelW, int pixelH,
                                                 bool anyScale) {
    return _impl->svgs->CachedNear(svgText, pixelW, pixelH, anyScale);
}

void Renderer::BeginFrame(std::uint64_t step) {
    _impl->costs = {};
    const auto start = std::chrono::steady_clock::now();
    _impl->svgs->BeginFrame();
    _impl->costs.adoptMs = MsSince(start);
    _impl->step = step > 0 ? step : FrameNumber();
    _impl->text->BeginFrame(_impl->step);
}

std::uint64_t Renderer::Step() const { return _impl->step; }

std::uint64_t Renderer::FrameNumber() const { return _impl->svgs->Frame() - 1; }

std::size_t Renderer::SvgCacheBytes() const { return _impl->svgs->Bytes(); }
std::size_t Renderer::SvgCacheBudget() const { return _impl->svgs->Budget(); }
void Renderer::SetSvgCacheBudget(std::size_t bytes) { _impl->svgs->SetBudget(bytes); }
std::size_t Renderer::SvgRasterisedCount() const { return _impl->svgs->RasterisedCount(); }
std::size_t Renderer::SvgLoadedCount() const { return _impl->svgs->LoadedCount(); }
void Renderer::SetPictureCache(const std::string& dir) { _impl->svgs->SetPictureFolder(dir); }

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

void Renderer::DrawText(const std::string& utf8, float centerX, float centerY, float pixelHeight, Color color,
                        TextAlign align, bool bold, bool reuseNearest) {
    TextCache::Pick pick;
    const auto start = std::chrono::steady_clock::now();
    const bool chosen = _impl->text->Choose(utf8, pixelHeight, align, bold, reuseNearest, pick);
    _impl->costs.textMs += MsSince(start);
    if (!chosen) return;
    const float left = align == TextAlign::Left     ? centerX
                       : align == TextAlign::Center ? centerX - pick.w * 0.5f
                                                    : centerX - pick.w;
    _impl->Copy(*pick.texture, nullptr, left + pick.w * 0.5f, centerY, pick.w, pick.h, 0, color);
}

bool Renderer::PrepareText(const std::string& utf8, float pixelHeight, bool bold, TextAlign align) {
    return _impl->text->Prepare(utf8, pixelHeight, bold, align);
}

void Renderer::MeasureText(const std::string& utf8, float pixelHeight, bool bold, float& w, float& h) {
    _impl->text->Measure(utf8, pixelHeight, bold, w, h);
}

bool Renderer::SetFontFiles(const std::string& regularPath, const std::string& boldPath) {
    return _impl->text->SetFontFiles(regularPath, boldPath);
}

bool Renderer::HasFont() const { return _impl->text->HasFont(); }
std::size_t Renderer::CachedTextCount() const { return _impl->text->CachedTextCount(); }
std::size_t Renderer::CachedTextBytes() const { return _impl->text->CachedTextBytes(); }
std::size_t Renderer::TextCacheCapacity() const { return _impl->text->Capacity(); }

bool Renderer::SavePng(const std::string& path) {
    _impl->DrawWaiting();
    return _impl->target->SavePng(path);
}

bool Renderer::ReadPixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    _impl->DrawWaiting();
    return _impl->target->ReadPixel(x, y, r, g, b);
}

void Renderer::Present() {
    FrameCosts& c = _impl->costs;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<PixelRect>* changed = _impl->EndFrame();
    const auto composed = std::chrono::steady_clock::now();
    _impl->target->Present(changed);
    c.composeMs = std::chrono::duration<double, std::milli>(composed - start).count();
    c.sendMs = MsSince(composed);
    c.drawnArea = changed ? _impl->damagedArea : std::size_t(Width()) * std::size_t(Height());
    _impl->lastCosts = c;
}

const Renderer::FrameCosts& Renderer::LastFrameCosts() const { return _impl->lastCosts; }

} // namespace eng
