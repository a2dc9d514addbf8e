#pragma once
// Large pictures kept between starts in a folder: a screen-sized background tile takes far longer
// to rasterise than to read back (tens of milliseconds against a few). Each file names its picture
// (a hash of the SVG text, its length, the size and how it was made) and carries a checksum of its
// pixels: a file of another picture, a damaged or a cut one is refused, and the next Save replaces
// it. Safe on any thread; the folder holds at most kMaxFiles pictures, the least recently used go.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace eng {

class PictureCache {
  public:
    // Smaller pictures rasterise about as fast as they read.
    static constexpr long long kMinPixels = 1 << 18;
    static constexpr std::size_t kMaxFiles = 16;

    explicit PictureCache(std::string dir);
    const std::string& Dir() const { return _dir; }

    // What a picture is: its SVG text, the pixel size asked for, stretched or fitted, and whether
    // an opaque result was turned to XRGB (InTargetFormat).
    struct Key {
        std::string_view svg;
        int w = 0, h = 0;
        bool stretch = false, xrgb = false;
    };
    static bool Worth(const Key& key) { return (long long)key.w * key.h >= kMinPixels; }

    // The picture, as a new surface the caller frees; null when there is no good file for it, with
    // `problem` saying why when a file was there but refused.
    SDL_Surface* Load(const Key& key, std::string& problem) const;
    // Writes through a temporary file renamed into place, so a reader never sees half a file; false
    // with `problem` set when the folder or the file cannot be written.
    bool Save(const Key& key, SDL_Surface* picture, std::string& problem) const;

    // The file a picture is kept in.
    std::string PathOf(const Key& key) const;

  private:
    void Prune() const;
    std::string _dir;
};

} // namespace eng
