#pragma once
// Synthesised samples kept between starts in the cache folder, so that a second start need not
// make them again. Each file names the synthesis it came from and carries a checksum: a file of
// another build, a damaged or a cut one is refused (and replaced by the next Save), never trusted.
#include <cstdint>
#include <string>
#include <vector>

class SoundCache {
  public:
    // $XDG_CACHE_HOME/quillaby, else ~/.cache/quillaby; empty when neither is known.
    static std::string DefaultDir();

    // True with exactly `count` samples when `path` holds a cache made for `key`. False otherwise;
    // `problem` then says why in a few words, or stays empty when there is simply no file yet.
    static bool Load(const std::string& path, const std::string& key, std::size_t count,
                     std::vector<int16_t>& samples, std::string& problem);
    // Writes through a temporary file renamed into place, so a reader never sees half a file.
    // False with `problem` set when the folder or the file cannot be written.
    static bool Save(const std::string& path, const std::string& key, const std::vector<int16_t>& samples,
                     std::string& problem);
};
