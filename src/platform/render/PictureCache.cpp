/*
 * Stores rasterised pictures on disk, one file per key: a fixed header, then the pixel rows
 * without padding. Save and Load both get the file name from PathOf, so they meet at the same file
 * without an index. Load checks the header against the key before it allocates a surface, and the
 * checksum once the pixels are in. Save ends with Prune, which picks what to delete by the
 * modification times that Load refreshes.
 */
#include "platform/render/PictureCache.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace eng {
namespace {

constexpr char kMagic[8] = {'Q', 'B', 'P', 'I', 'C', 'T', '0', '1'};

// Written and read as raw bytes, so a change to the fields or their order changes the file format;
// kMagic has to change with it, or old files are misread.
struct Header {
    char magic[8];
    std::uint64_t textHash, textLength;
    std::uint32_t w, h, format, flags;
    std::uint64_t checksum;
};

std::uint64_t TextHash(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Eight bytes at a time (the pixels are megabytes): any flipped byte shows.
std::uint64_t PixelSum(const SDL_Surface* s) {
    std::uint64_t h = 1469598103934665603ull;
    // Only the visible bytes of a row count, not the padding up to the pitch, so the saved surface
    // and the one Load creates give the same sum even if their pitches differ.
    const std::size_t row = std::size_t(s->w) * 4;
    for (int y = 0; y < s->h; ++y) {
        const auto* p = static_cast<const unsigned char*>(s->pixels) + std::ptrdiff_t(y) * s->pitch;
        std::size_t i = 0;
        for (; i + 8 <= row; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, p + i, 8);
            h = (h ^ v) * 1099511628211ull;
            // Multiplying carries changes only towards the high bits; this folds them back into
            // the low ones.
            h ^= h >> 29;
        }
        // An odd width leaves four bytes over: 3 pixels are 12 bytes, one step of eight and four
        // single ones.
        for (; i < row; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

std::uint32_t Flags(const PictureCache::Key& key) { return (key.stretch ? 1u : 0u) | (key.xrgb ? 2u : 0u); }

// Both formats take 4 bytes per pixel, which the row sizes of w * 4 in this file rely on.
bool KnownFormat(std::uint32_t format) {
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

} // namespace

PictureCache::PictureCache(std::string dir) : _dir(std::move(dir)) {}

std::string PictureCache::PathOf(const Key& key) const {
    char name[96];
    // A stretched 512x512 XRGB picture ends in "-512x512sx.pict". The text's length is not in the
    // name, so Load compares it from the header.
    std::snprintf(name, sizeof name, "%016llx-%dx%d%s%s.pict", (unsigned long long)TextHash(key.svg), key.w,
                  key.h, key.stretch ? "s" : "a", key.xrgb ? "x" : "");
    return _dir + "/" + name;
}

SDL_Surface* PictureCache::Load(const Key& key, std::string& problem) const {
    problem.clear();
    const std::string path = PathOf(key);
    std::ifstream in(path, std::ios::binary);
    // The one failure that leaves `problem` empty, which lets a caller tell a missing file from a
    // refused one.
    if (!in) return nullptr; // not made yet
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        problem = "not a picture file of this game";
        return nullptr;
    }
    if (h.textHash != TextHash(key.svg) || h.textLength != key.svg.size() || int(h.w) != key.w ||
        int(h.h) != key.h || h.flags != Flags(key) || !KnownFormat(h.format)) {
        problem = "made for another picture";
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, h.format);
    if (!s) {
        problem = SDL_GetError();
        return nullptr;
    }
    const std::size_t row = std::size_t(key.w) * 4;
    bool ok = true;
    // Row by row, because the surface's pitch may be larger than the row stored in the file.
    for (int y = 0; y < key.h && ok; ++y)
        ok =
            bool(in.read(static_cast<char*>(s->pixels) + std::ptrdiff_t(y) * s->pitch, std::streamsize(row)));
    // The file must end right after the last row; the peek finds extra bytes, which the checksum
    // would not cover.
    if (!ok || in.peek() != std::char_traits<char>::eof()) {
        problem = ok ? "longer than its picture" : "cut short";
    } else if (PixelSum(s) != h.checksum) {
        problem = "damaged (checksum)";
    } else {
        // Recently used: the last to be pruned.
        std::error_code ec;
        // Prune deletes by this time. A failure to set it is ignored, as the picture itself is
        // good.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
        return s;
    }
    SDL_FreeSurface(s);
    return nullptr;
}

bool PictureCache::Save(const Key& key, SDL_Surface* picture, std::string& problem) const {
    problem.clear();
    if (!picture || picture->w != key.w || picture->h != key.h || picture->format->BytesPerPixel != 4 ||
        !KnownFormat(picture->format->format)) {
        problem = "not a picture this cache keeps";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(_dir, ec);
    if (ec) {
        problem = "cannot make the folder " + _dir + " (" + ec.message() + ")";
        return false;
    }
    const std::string path = PathOf(key);
    // Its own temporary name: two copies of the game may save the same picture at once.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.textHash = TextHash(key.svg);
    h.textLength = key.svg.size();
    h.w = std::uint32_t(key.w);
    h.h = std::uint32_t(key.h);
    h.format = picture->format->format;
    h.flags = Flags(key);
    h.checksum = PixelSum(picture);
    {
        // The inner scope closes the stream before the file is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        const std::size_t row = std::size_t(key.w) * 4;
        for (int y = 0; y < key.h && out; ++y)
            out.write(static_cast<const char*>(picture->pixels) + std::ptrdiff_t(y) * picture->pitch,
                      std::streamsize(row));
        // Pushes out the buffered bytes, so that a late write error, such as a full disk, shows in
        // the check below and not after the rename.
        out.flush();
        if (!out) {
            problem = "cannot write " + temp;
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // The temporary file is in the same folder, so this stays within one file system and replaces
    // an older file of that name in one step.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        problem = "cannot rename " + temp + " to " + path + " (" + ec.message() + ")";
        std::filesystem::remove(temp, ec);
        return false;
    }
    Prune();
    return true;
}

void PictureCache::Prune() const {
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    std::filesystem::directory_iterator it(_dir, ec), end;
    // Temporary files end in ".tmp" and a process number, so they are neither counted nor deleted
    // here.
    for (; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".pict") files.emplace_back(it->last_write_time(ec), it->path());
    if (files.size() <= kMaxFiles) return;
    std::sort(files.begin(), files.end()); // oldest first
    // With 18 files and a limit of 16, i takes 0 and 1, so the two oldest go. Errors are ignored:
    // another process may have deleted the file already.
    for (std::size_t i = 0; i + kMaxFiles < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

} // namespace eng
