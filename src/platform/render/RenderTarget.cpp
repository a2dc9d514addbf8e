/*
 * Owns the SDL renderer shared by the back ends and reads its current frame back. Size queries go
 * to SDL each time; ReadPixel fetches one pixel, while SavePng copies the frame to a surface,
 * encodes it in memory and then writes the file.
 */
#include "platform/render/RenderTarget.h"

#include "platform/engine/Log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {

RenderTarget::~RenderTarget() {
    if (_renderer) SDL_DestroyRenderer(_renderer);
}

int RenderTarget::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return w;
}

int RenderTarget::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return h;
}

bool RenderTarget::ReadPixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
    const SDL_Rect rect{x, y, 1, 1};
    Uint32 pixel = 0;
    if (SDL_RenderReadPixels(_renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return false;
    // The pixel is packed as ARGB: 0xFF204060 gives r 0x20, g 0x40 and b 0x60.
    r = Uint8(pixel >> 16);
    g = Uint8(pixel >> 8);
    b = Uint8(pixel);
    return true;
}

namespace {
// An SDL stream that appends to a byte vector: the PNG is made in memory, then written to the file with
// every error checked (SDL's file stream drops the one a full disk gives when it is closed).
SDL_RWops* VectorStream(std::vector<char>& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream only borrows the vector, which must outlive it.
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return Sint64(static_cast<std::vector<char>*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        // Only telling the position is needed.
        auto* v = static_cast<std::vector<char>*>(self->hidden.unknown.data1);
        // Writes only append, so the current position is the end, and the offset can be ignored.
        return whence == RW_SEEK_CUR || whence == RW_SEEK_END ? Sint64(v->size()) : SDL_SetError("no seek");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* v = static_cast<std::vector<char>*>(self->hidden.unknown.data1);
        const char* bytes = static_cast<const char*>(data);
        v->insert(v->end(), bytes, bytes + size * count);
        // SDL expects the number of objects written, not bytes.
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}
} // namespace

bool RenderTarget::SavePng(const std::string& path) const {
    const int w = Width(), h = Height();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot && SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                           shot->pitch) == 0;
    std::vector<char> png;
    SDL_RWops* stream = ok ? VectorStream(png) : nullptr;
    // The final 1 makes SDL_image close the stream, which frees the SDL_RWops but leaves the bytes
    // in png.
    ok = ok && stream && IMG_SavePNG_RW(shot, stream, 1) == 0 && !png.empty();
    // Taken before the surface is freed, while SDL's message still belongs to the failed step.
    std::string why = ok ? "" : SDL_GetError();
    if (shot) SDL_FreeSurface(shot);
    if (ok) {
        // Opened only once the PNG is complete, so a failed read or encode leaves an existing file
        // untouched.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ok = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
        // Flushing brings out errors in buffered writes while errno still describes them.
        ok = ok && std::fflush(file) == 0;
        if (!ok) why = std::strerror(errno);
        // An opened file is closed even after a failed write, but a close error is reported only
        // if nothing failed earlier, which keeps the first reason.
        if (file && std::fclose(file) != 0 && ok) {
            ok = false;
            why = std::strerror(errno);
        }
    }
    if (!ok) Log::Error("Renderer: cannot write screenshot '" + path + "' (" + why + ")");
    return ok;
}

} // namespace eng
