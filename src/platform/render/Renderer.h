#pragma once
// The low-level 2-D renderer: textures from SVG and PNG, tinted and rotated quads, rectangles, clipped
// regions, text and screenshots. All coordinates are pixels of the output, x right and y down, origin
// at the top-left; the camera converts world units to these. Two back ends: a window (accelerated
// with vsync, software if that fails) and offscreen (SDL's software renderer onto a surface, no
// display needed) for headless runs and screenshot tests.
#include "platform/engine/Color.h"
#include "platform/render/FontCache.h"
#include "platform/render/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Window;

// One call the renderer made to SDL, as recorded for replaying the same frame without the game (the
// draw-list benchmark). Pixels of the output; colours as bytes.
struct DrawOp {
    enum class Kind { Clear, Fill, Copy, Clip, Unclip };
    Kind kind = Kind::Copy;
    std::shared_ptr<const Texture> texture; // Copy
    bool wholeSource = true;                // Copy: else srcX..srcH in texels
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    float x = 0, y = 0, w = 0, h = 0; // Fill, Copy (and Clip as whole pixels)
    double angle = 0;                 // Copy, clockwise degrees
    int flip = 0;                     // Copy: SDL_RendererFlip bits
    bool exact = false;               // Copy: unscaled on whole pixels (SDL_RenderCopy)
    bool blend = true;
    std::uint8_t r = 255, g = 255, b = 255, a = 255; // colour or tint
};

class Renderer {
  public:
    // Null, with one error line, when the size is not positive or SDL cannot make the renderer.
    static std::unique_ptr<Renderer> CreateOffscreen(int w, int h);
    // The window must outlive the renderer. SDL_RENDER_DRIVER picks a driver (SDL reads it itself).
    static std::unique_ptr<Renderer> CreateForWindow(Window& window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Output size in pixels, read every call so a resized window is followed.
    int Width() const;
    int Height() const;
    bool Offscreen() const;

    // Fills the whole target, ignoring the clip rectangle.
    void Clear(Color color);

    // Rasterises SVG source to fit pixelW x pixelH. Fit::Aspect keeps the picture's aspect (the
    // texture may be smaller on one side; DrawTexture still stretches it to any box); Fit::Stretch
    // makes the texture exactly pixelW x pixelH (the same picture as drawing the fitted one stretched
    // to that box, but copied unscaled, which is much cheaper). Cached by (text, size, fit): the same
    // sprite at the same size again is the same texture. Null with one error line (naming
    // `sourceName`) on bad SVG or size; a bad SVG is remembered, so asking each frame stays quiet.
    //
    // The cache is bounded in bytes (SvgCacheBudget(): six screens' worth of pixels, at least
    // 24 MB) and in entries (256): beyond either, the least recently used go, never one used since
    // the last BeginFrame. A texture a caller still holds stays valid when its entry goes.
    enum class SvgFit { Aspect, Stretch };
    std::shared_ptr<Texture> LoadSvg(const std::string& svgText, int pixelW, int pixelH,
                                     std::string_view sourceName = "SVG text", SvgFit fit = SvgFit::Aspect);
    // A cached Stretch texture of the same source at the size nearest to pixelW x pixelH, within a
    // factor of 1.5 on each side, without rasterising anything (for a view that is zooming: scaling
    // what exists costs far less); null when there is none.
    // With anyScale the reach is unlimited: for screen-sized art, where a new rasterisation in the
    // middle of a zoom costs more than the blur of scaling further.
    std::shared_ptr<Texture> CachedSvgNear(const std::string& svgText, int pixelW, int pixelH,
                                           bool anyScale = false);
    // Starts a frame for the cache's bookkeeping (the engine calls it before drawing). `step`
    // counts the game's steps where a display draws several frames of one step (0: every frame is
    // a step of its own); what changes size or height only from one step to the next is judged
    // by it, so a second frame of the same step does not make a size look settled.
    void BeginFrame(std::uint64_t step = 0);
    // Frames begun so far.
    std::uint64_t FrameNumber() const;
    // The step the frame shows (the frame's number when none was given).
    std::uint64_t Step() const;
    std::size_t SvgCacheBytes() const;
    std::size_t SvgCacheBudget() const;
    void SetSvgCacheBudget(std::size_t bytes);
    // SVG rasterisations so far (cache misses), for tests and diagnostics.
    std::size_t SvgRasterisedCount() const;
    // Pictures wanted soon (a page's images before it shows): with prefetching on, Prefetch has the
    // Stretch texture of that size made on a worker thread, and a later BeginFrame adds it to the
    // cache, so the frame that shows it does not rasterise it. Only into room the cache has or
    // makes from textures not drawn for ten seconds (a guess never pushes out what is being drawn);
    // nothing happens for a picture cached or on its way, or without
    // threads. Off by default; window renderers turn it on. True when the picture is cached or on
    // its way.
    void SetPrefetching(bool on);
    bool Prefetching() const;
    bool Prefetch(const std::string& svgText, int pixelW, int pixelH);
    // Counts the cached Stretch texture of that size (if any) as drawn now, so the cache keeps it
    // ahead of textures not drawn for longer: for art that is sure to be wanted but not drawn yet.
    void KeepSvg(const std::string& svgText, int pixelW, int pixelH);
    // Textures the worker made and the cache took, and textures the cache let go (a caller that
    // remembers what it asked for asks again once this changes).
    std::size_t SvgPrefetchedCount() const;
    std::size_t SvgEvictedCount() const;
    // For a frame that would rasterise many pictures (the first one): after GatherSvgs, LoadSvg
    // makes nothing and returns null for a picture not cached, noting it; MakeGatheredSvgs then
    // rasterises them all on several threads at once and caches them (failures too, reported as
    // LoadSvg would), so drawing the frame again finds them made. Returns how many it made.
    void GatherSvgs();
    std::size_t MakeGatheredSvgs();
    // Large pictures a gathered frame makes are kept in `dir` between starts and read back the next
    // time instead of rasterised (a file of another picture or a damaged one is refused, with a
    // warning, and made again); empty keeps none (the default).
    void SetPictureCache(const std::string& dir);
    // Gathered pictures read back from that folder.
    std::size_t SvgLoadedCount() const;
    std::shared_ptr<Texture> LoadSvgFile(const std::string& path, int pixelW, int pixelH);
    // Not cached: keep the handle. Null with an error line naming the file on failure.
    std::shared_ptr<Texture> LoadPng(const std::string& path);

    // Draws the texture stretched to w x h centred on (centerX, centerY), turned clockwise on screen by
    // rotationDeg about that centre, multiplied by tint (alpha is opacity). A negative w or h mirrors.
    void DrawTexture(const Texture& texture, float centerX, float centerY, float w, float h,
                     float rotationDeg = 0, Color tint = {});
    // Like DrawTexture, from the part of the texture at (srcX, srcY) sized srcW x srcH, all fractions of
    // the texture (0..1, y down); rotation turns about the destination's centre.
    void DrawTextureRegion(const Texture& texture, float srcX, float srcY, float srcW, float srcH,
                           float centerX, float centerY, float w, float h, float rotationDeg = 0,
                           Color tint = {});
    // A progress-bar fill: of the w x h image centred on (centerX, centerY), only the first
    // fillFraction (clamped to 0..1) is drawn, from the left when horizontal, else from the bottom,
    // without squashing the picture.
    void DrawTextureFill(const Texture& texture, float centerX, float centerY, float w, float h,
                         float fillFraction, bool horizontal, Color tint = {});
    // Top-left corner and size, blended by the colour's alpha.
    void FillRect(float x, float y, float w, float h, Color color);

    // Later draws (not Clear) touch only this rectangle (top-left and size), until ClearClip.
    void SetClip(float x, float y, float w, float h);
    void ClearClip();

    // pixelHeight is the font size (em) in pixels; the drawn box is about 1.17 times taller (the line
    // height). The box is vertically centred on centerY; centerX is its left edge, centre or right
    // edge by align. '\n' breaks lines. Without a font nothing is drawn (one error at start-up).
    // With reuseNearest (a view that is zooming) a cached rendering of the text at a nearby size
    // (within a third) is scaled rather than a new one rendered. Without it, text drawn at the same
    // height as the last time is rendered at the nearest whole font size and copied unscaled.
    void DrawText(const std::string& utf8, float centerX, float centerY, float pixelHeight, Color color,
                  TextAlign align = TextAlign::Center, bool bold = false, bool reuseNearest = false);
    // Renders, ahead of its first DrawText, the text a page not yet shown will draw at this height,
    // so that frame copies it. Only into room the text cache has, or makes from texts not drawn for
    // two seconds (a guess never pushes out what is drawn); false when nothing was rendered.
    bool PrepareText(const std::string& utf8, float pixelHeight, bool bold,
                     TextAlign align = TextAlign::Center);
    // The box DrawText would fill, in pixels; 0 x 0 without a font.
    void MeasureText(const std::string& utf8, float pixelHeight, bool bold, float& w, float& h);
    // Replaces the system DejaVu fonts (e.g. with the game's own). An empty bold path means synthetic
    // bold. False, with an error naming the file, when the regular font cannot be opened; the
    // current fonts stay.
    bool SetFontFiles(const std::string& regularPath, const std::string& boldPath);
    bool HasFont() const;
    // Rendered strings currently cached, never above TextCacheCapacity().
    std::size_t CachedTextCount() const;
    // Their pixels in bytes (the text cache's byte bound is FontCache's, 16 MB).
    std::size_t CachedTextBytes() const;
    std::size_t TextCacheCapacity() const;

    // Writes the current frame (call before Present) as a PNG. False, with an error naming the path,
    // on failure.
    bool SavePng(const std::string& path);
    // One pixel of the current frame; false outside the target.
    bool ReadPixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
    // Shows the frame in the window; offscreen the frame stays readable until the next Clear.
    void Present();

    // The SDL_Renderer, opaque, for platform code (the log console), which calls Flush before it
    // draws through SDL itself.
    void* SdlRenderer() const;
    // For a caller about to draw through SDL itself: draws what is held back (a translucent fill
    // waits for the next call, to join a fill of the same box drawn over it, as pages stack their
    // shades; with damage tracking the frame's calls wait for Present), and has the next frame
    // drawn whole, since what the caller draws is not known here.
    void Flush();

    // Damage tracking, for a software target (its pixels stay from one frame to the next): the
    // frame's calls wait for Present, which draws them only inside the rectangles where they differ
    // from the last frame's, giving the same pixels as drawing them all. A still page with a
    // counting score costs the score's pixels. Reading the target (SavePng, ReadPixel) or Flush
    // draws what waits first. On for software window renderers; off by default offscreen.
    void SetDamageTracking(bool on);
    // The next frame is drawn whole (the target's pixels may be lost: a resized window).
    void RedrawAll();
    // Pixels the last Present drew (with tracking; the whole target when the frame was drawn whole).
    std::size_t DrawnArea() const;
    // Where the last frame's time went, from BeginFrame to Present (the breakdown of a slow frame):
    // milliseconds of wall time, and what was made on the frame.
    struct FrameCosts {
        double adoptMs = 0;    // BeginFrame: the worker's pictures made textures
        double svgMs = 0;      // LoadSvg calls that rasterised
        double textMs = 0;     // DrawText calls, rendering included
        double composeMs = 0;  // Present: the frame's calls drawn (where they changed the target)
        double sendMs = 0;     // Present: the frame sent to the window
        std::size_t svgs = 0;  // pictures rasterised
        std::size_t texts = 0; // texts rendered
        std::size_t drawnArea = 0;
    };
    const FrameCosts& LastFrameCosts() const;

    // While set, every call to SDL is also appended here (null stops), as drawing the frame whole
    // makes it (with damage tracking, Present may make only parts of them). Textures are held by
    // the list, so a recorded frame can be replayed later (ReplayToSdl).
    void Record(std::vector<DrawOp>* list);

  private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
