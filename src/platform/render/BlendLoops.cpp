/*
 * Blends rows of 32-bit pixels into an SDL surface held in memory. The rectangle functions turn
 * coordinates into row addresses and pass one row at a time to BlendRow or BlendCopyRow, which do
 * the arithmetic: four pixels at a time where SSE2 is available, the remaining ones in a plain
 * loop that rounds the same way. ClipScaled touches no pixels; it prepares the rectangles that a
 * scaled copy such as BlendScaledRect takes. Nothing is kept between calls and no bounds are
 * checked while drawing, so rectangles must already lie inside the target and the picture.
 */
#include "platform/render/BlendLoops.h"

#include <SDL.h>

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

// t / 255 for t up to 255 * 255 is exactly (t + 1 + (t >> 8)) >> 8, which lets four pixels go at
// once.
void BlendRow(std::uint32_t* px, int n, std::uint32_t inva, std::uint32_t premul, bool keepAlpha) {
    // ANDed into each result, so a target without alpha gets a zero top byte whatever the blend
    // produced there.
    const std::uint32_t mask = keepAlpha ? 0xffffffffu : 0x00ffffffu;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    // Channels are widened to 16 bits. The largest product, 255 * 255 = 65025, fits unsigned, and
    // so does the largest sum in the division, 65025 + 1 + 254 = 65280, which shifts down to 255.
    const __m128i k = _mm_set1_epi16(short(inva));
    const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(int(premul)), zero);
    const __m128i keep = _mm_set1_epi32(int(mask));
    // Example for d = 200 and inva = 127: t = 25400, t >> 8 = 99, and (25400 + 1 + 99) >> 8 = 99,
    // the whole part of 25400 / 255. The shifts must be the logical ones, since t can have its top
    // bit set.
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
    // Unlike the packing above, this loop does not saturate: a channel sum over 255 would carry
    // into the next channel. It stays in range as long as no byte of premul exceeds 255 - inva.
    auto div = [](std::uint32_t t) { return (t + 1 + (t >> 8)) >> 8; };
    for (; i < n; ++i) {
        const std::uint32_t d = px[i];
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= (div(((d >> shift) & 0xff) * inva) + ((premul >> shift) & 0xff)) << shift;
        px[i] = out & mask;
    }
}

void BlendCopyRow(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t mods, bool keepAlpha) {
    const std::uint32_t mask = keepAlpha ? 0xffffffffu : 0x00ffffffu;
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
        // The tint comes first and includes the alpha lane, so the alpha spread below is the
        // texel's alpha already scaled by alphaMod.
        s = div(_mm_mullo_epi16(s, mod));
        // Each pixel's alpha in all its lanes.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        // Colour times alpha; alpha itself times 255 (unchanged).
        s = div(_mm_mullo_epi16(
            s, _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full))));
        // A tinted colour of 200 at a = 128 over d = 100 gives 25600 / 255 = 100 plus 127 * 100 /
        // 255 = 49, so 149. The first part is at most a and the second at most 255 - a, so the sum
        // stays within 255.
        return _mm_add_epi16(s, div(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    };
    // A sprite is mostly clear corners and a solid middle: four clear texels leave the target as it
    // is, and four solid ones untinted replace it (what the arithmetic gives for them, exactly).
    const __m128i alphaBytes = _mm_set1_epi32(int(0xff000000u));
    // The solid shortcut copies source pixels unchanged, which is right only when every modulation
    // is 255. The clear shortcut needs no such test, because alpha 0 stays 0 under any modulation.
    const bool untinted = mods == 0xffffffffu;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i sa = _mm_and_si128(s, alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xffff) {
            // Written back even though nothing is blended, because the mask may still have to
            // clear the top byte.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(d, keep));
            continue;
        }
        if (untinted && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaBytes)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(s, keep));
            continue;
        }
        const __m128i lo = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_packus_epi16(lo, hi), keep));
    }
#endif
    auto div255 = [](std::uint32_t t) { return (t + 1 + (t >> 8)) >> 8; };
    for (; i < n; ++i) {
        const std::uint32_t s = src[i], d = dst[i];
        const std::uint32_t a = div255((s >> 24) * (mods >> 24));
        // The target's alpha is covered like a colour: a = 128 over an opaque pixel gives 128 +
        // 127 = 255, so opaque stays opaque.
        std::uint32_t out = (a + div255((255 - a) * (d >> 24))) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            // Two divisions, each rounding down, in the same order as the SSE2 path. Merging them
            // changes pixels: channel 3, modulation 128 and a = 254 give 384 / 255 = 1 and then
            // 254 / 255 = 0, while a single division by 255 * 255 would give 1.
            const std::uint32_t c = div255(div255(((s >> shift) & 0xff) * ((mods >> shift) & 0xff)) * a);
            out |= (c + div255((255 - a) * ((d >> shift) & 0xff))) << shift;
        }
        dst[i] = out & mask;
    }
}

namespace {
// The pitch counts bytes and may be larger than four times the width, so the row offset is applied
// to a byte pointer before the cast to pixels.
std::uint32_t* Row(SDL_Surface* target, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(target->pixels) +
                                            std::ptrdiff_t(y) * target->pitch);
}
} // namespace

void BlendFillRect(SDL_Surface* target, const SDL_Rect& rect, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a) {
    // Rounds down, so each colour byte of premul is at most a, which BlendRow needs to keep its
    // sums within 255. For r = 200 and a = 128 the byte is 25600 / 255 = 100.
    auto mul = [](unsigned p, unsigned q) { return (p * q) / 255u; };
    const std::uint32_t premul = (std::uint32_t(a) << 24) | (mul(r, a) << 16) | (mul(g, a) << 8) | mul(b, a);
    const bool alpha = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int row = rect.y; row < rect.y + rect.h; ++row)
        BlendRow(Row(target, row) + rect.x, rect.w, 255u - a, premul, alpha);
}

// The origin may lie outside the target: with originX = -10 and rect.x = 0, each row starts
// reading at the picture's column 10.
void BlendCopyRect(SDL_Surface* target, const SDL_Rect& rect, int originX, int originY, const void* pixels,
                   int pitch, std::uint32_t mods) {
    const bool alpha = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int row = rect.y; row < rect.y + rect.h; ++row)
        BlendCopyRow(Row(target, row) + rect.x,
                     reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(pixels) +
                                                            std::ptrdiff_t(row - originY) * pitch) +
                         (rect.x - originX),
                     rect.w, mods, alpha);
}

void BlendScaledRect(SDL_Surface* target, const SDL_Rect& dst, const void* pixels, int pitch,
                     const SDL_Rect& src, std::uint32_t mods, std::uint32_t* row) {
    const bool alpha = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    // 16.16 steps through the source. For 3 texels over 6 pixels stepX is 32768 and posX starts at
    // 16384, so the pixels take texels 0, 0, 1, 1, 2, 2. Rounding the step down and starting half
    // a step in keeps the last index below src.w. dst.w and dst.h must not be 0, and source sides
    // must be below 65536 for the shift to fit.
    const std::uint32_t stepX = (std::uint32_t(src.w) << 16) / std::uint32_t(dst.w);
    const std::uint32_t stepY = (std::uint32_t(src.h) << 16) / std::uint32_t(dst.h);
    std::uint32_t posY = stepY / 2;
    for (int y = 0; y < dst.h; ++y, posY += stepY) {
        const auto* texels =
            reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(pixels) +
                                                   std::ptrdiff_t(src.y + int(posY >> 16)) * pitch) +
            src.x;
        std::uint32_t posX = stepX / 2;
        // The scaled texels are gathered in row first, so that BlendCopyRow can treat them as an
        // unscaled copy. The buffer is overwritten for each target row.
        for (int x = 0; x < dst.w; ++x, posX += stepX) row[x] = texels[posX >> 16];
        BlendCopyRow(Row(target, dst.y + y) + dst.x, row, dst.w, mods, alpha);
    }
}

bool ClipScaled(const SDL_Rect& clip, int srcW, int srcH, SDL_Rect& src, SDL_Rect& dst) {
    // Ends exclusive, the destination's relative to the clip.
    const double kx = double(dst.w) / src.w, ky = double(dst.h) / src.h;
    double sx0 = src.x, sy0 = src.y, sx1 = src.x + src.w, sy1 = src.y + src.h;
    double dx0 = dst.x - clip.x, dy0 = dst.y - clip.y, dx1 = dx0 + dst.w, dy1 = dy0 + dst.h;
    // Trims one axis, moving the source ends by the destination overhang divided by the scale.
    // With 10 texels drawn 100 pixels wide and starting 25 pixels left of the clip, k is 10, s0
    // moves from 0 to 2.5 and d0 becomes 0.
    auto cut = [](double& s0, double& s1, double& d0, double& d1, double k, int size) {
        if (d0 < 0) {
            s0 -= d0 / k;
            d0 = 0;
        }
        if (d1 > size) {
            s1 -= (d1 - size) / k;
            d1 = size;
        }
    };
    cut(sx0, sx1, dx0, dx1, kx, clip.w);
    cut(sy0, sy1, dy0, dy1, ky, clip.h);
    auto whole = [](double v) { return int(std::round(v)); };
    // The start and the length are rounded separately, halves away from zero, so the result can
    // overrun the picture: 2.5 to 10 becomes start 3 and length 8, ending at 11. The intersection
    // below cuts that back to length 7.
    const SDL_Rect cutSrc{whole(sx0), whole(sy0), whole(sx1 - sx0), whole(sy1 - sy0)};
    const SDL_Rect cutDst{whole(dx0 + clip.x), whole(dy0 + clip.y), whole(dx1 - dx0), whole(dy1 - dy0)};
    const SDL_Rect picture{0, 0, srcW, srcH};
    if (!SDL_IntersectRect(&picture, &cutSrc, &src)) src = {0, 0, 0, 0};
    if (!SDL_IntersectRect(&clip, &cutDst, &dst)) dst = {0, 0, 0, 0};
    return dst.w > 0 && dst.h > 0 && src.w > 0 && src.h > 0;
}

} // namespace eng
