#pragma once
// Where a Renderer draws: the SDL renderer and the pixels it draws on, one subclass per back end
// (OffscreenTarget, WindowTarget). A target makes its SDL renderer, shows a finished frame, and
// reads the frame back (a pixel, a PNG); the draw calls themselves are the Renderer's. Reading
// is valid between drawing a frame and presenting it (offscreen, until the next frame's clear).
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace eng {

struct PixelRect;

// Larger textures and targets are a size bug, not art; they are refused before allocating.
constexpr int kMaxTextureSide = 8192;

class RenderTarget {
  public:
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    SDL_Renderer* Sdl() const { return _renderer; }
    // SDL's software renderer, drawing into Surface().
    bool Software() const { return _software; }
    // Output size in pixels, read every call so a resized window is followed.
    int Width() const;
    int Height() const;

    virtual bool Offscreen() const = 0;
    // The pixels a software renderer draws into (a window's may change with its size); null
    // when SDL keeps them out of reach.
    virtual SDL_Surface* Surface() const = 0;
    // Shows the frame. `changed`, when given, holds every rectangle in which the frame differs
    // from the one shown before (none: nothing changed); null means anything may have.
    virtual void Present(const std::vector<PixelRect>* changed) = 0;

    // One pixel of the frame; false outside the target or when SDL cannot read it.
    bool ReadPixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
    // The frame as a PNG file. False, with an error naming the path, on failure.
    bool SavePng(const std::string& path) const;

  protected:
    RenderTarget() = default;
    // Owned: destroyed with the target (and with it every texture made for it).
    SDL_Renderer* _renderer = nullptr;
    bool _software = false;
};

} // namespace eng
