#pragma once
// The renderer's own blending loops for a software target, four pixels at a time: SDL's software
// renderer blends translucent fills and tinted copies one pixel at a time through a multiply and a
// divide per channel (a full-screen page dimmer at 1080x1920 took 5-9 ms). Each loop gives SDL's
// pixels bit for bit. Targets are 32-bit ARGB8888 (alpha kept) or RGB888 (top byte written 0);
// rectangles are whole pixels already cut to the target, which the caller has locked if it must.
#include <cstdint>

struct SDL_Rect;
struct SDL_Surface;

namespace eng {

// One row of a translucent fill: each channel d becomes d * (255 - a) / 255 plus the source's
// premultiplied channel `premul` (ARGB bytes); `inva` is 255 - a.
void BlendRow(std::uint32_t* px, int n, std::uint32_t inva, std::uint32_t premul, bool keepAlpha);

// One row of a tinted copy of ARGB8888 pixels: each source channel is first scaled by its
// modulation (alpha by alphaMod), the colour then by the resulting alpha; a destination channel d
// becomes s + d * (255 - a) / 255, alpha included. mods holds alphaMod, r, g, b in the bytes of ARGB.
void BlendCopyRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t mods, bool keepAlpha);

// `rect` of the target filled with the colour at alpha `a`, blended.
void BlendFillRect(SDL_Surface* target, const SDL_Rect& rect, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a);

// `rect` of the target blended with the ARGB8888 picture at `pixels` (rows `pitch` bytes apart)
// whose top-left corner lands at (originX, originY) of the target; `rect` lies inside the picture.
void BlendCopyRect(SDL_Surface* target, const SDL_Rect& rect, int originX, int originY, const void* pixels,
                   int pitch, std::uint32_t mods);

// `dst` of the target (inside it) blended with the part `src` of the ARGB8888 picture at `pixels`
// scaled to it, each target pixel taking the nearest texel as SDL's scaling blitter steps (16.16
// fixed point, from the middle of the first pixel), blended as BlendCopyRow; `row` is room for
// dst.w pixels.
void BlendScaledRect(SDL_Surface* target, const SDL_Rect& dst, const void* pixels, int pitch,
                     const SDL_Rect& src, std::uint32_t mods, std::uint32_t* row);

// How SDL cuts a scaled copy from `src` (of a srcW x srcH picture) to `dst` by the target's clip
// rectangle before it blits: in floating point, the cut ends rounded to whole pixels. `src` and
// `dst` become the rectangles it blits between; false when nothing is left to draw.
bool ClipScaled(const SDL_Rect& clip, int srcW, int srcH, SDL_Rect& src, SDL_Rect& dst);

} // namespace eng
