/*
 * Translates one recorded call into SDL calls. Colour, blend mode and texture tint are set anew
 * for the calls that use them, but a clip stays in the renderer until the next Clip or Unclip, so
 * a frame's calls must be replayed in their recorded order.
 */
#include "platform/render/DrawReplay.h"

#include "platform/render/Texture.h"

#include <SDL.h>

#include <cmath>

namespace eng {

void ReplayToSdl(void* sdlRenderer, const DrawOp& op) {
    auto* r = static_cast<SDL_Renderer*>(sdlRenderer);
    switch (op.kind) {
    case DrawOp::Kind::Clear:
        SDL_SetRenderDrawColor(r, op.r, op.g, op.b, op.a);
        // SDL clears the whole target whatever the clip, which is why Place gives a Clear the full
        // target as its box.
        SDL_RenderClear(r);
        break;
    case DrawOp::Kind::Fill: {
        // An opaque fill needs no blending (much cheaper on the software renderer).
        SDL_SetRenderDrawBlendMode(r, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, op.r, op.g, op.b, op.a);
        const SDL_FRect rect{op.x, op.y, op.w, op.h};
        SDL_RenderFillRectF(r, &rect);
        break;
    }
    case DrawOp::Kind::Clip: {
        const SDL_Rect rect{int(op.x), int(op.y), int(op.w), int(op.h)};
        SDL_RenderSetClipRect(r, &rect);
        break;
    }
    case DrawOp::Kind::Unclip: SDL_RenderSetClipRect(r, nullptr); break;
    case DrawOp::Kind::Copy: {
        auto* t = op.texture ? static_cast<SDL_Texture*>(op.texture->SdlTexture()) : nullptr;
        // A copy without a usable texture draws nothing.
        if (!t) break;
        // The texture is shared by every drawer; its tint is set per draw.
        SDL_SetTextureColorMod(t, op.r, op.g, op.b);
        SDL_SetTextureAlphaMod(t, op.a);
        SDL_SetTextureBlendMode(t, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        const SDL_Rect src{op.srcX, op.srcY, op.srcW, op.srcH};
        // A null source tells SDL to take the whole texture.
        const SDL_Rect* s = op.wholeSource ? nullptr : &src;
        const SDL_FRect dst{op.x, op.y, op.w, op.h};
        // This branch uses neither source rectangle, angle nor flip; the size comes from the
        // texture, not from op.w and op.h.
        if (op.exact) {
            // Unscaled on whole pixels: SDL's cheapest copy.
            const SDL_Rect whole{int(std::lround(op.x)), int(std::lround(op.y)), op.texture->Width(),
                                 op.texture->Height()};
            SDL_RenderCopy(r, t, nullptr, &whole);
        } else if (op.angle == 0.0 && op.flip == 0) {
            SDL_RenderCopyF(r, t, s, &dst);
        } else {
            // The null centre makes SDL turn the copy about the middle of dst, the same point
            // RawBox in Damage.cpp assumes.
            SDL_RenderCopyExF(r, t, s, &dst, op.angle, nullptr, SDL_RendererFlip(op.flip));
        }
        break;
    }
    }
}

} // namespace eng
