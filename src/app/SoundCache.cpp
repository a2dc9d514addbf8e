/*
 * Stores a block of 16-bit samples in a file and hands it back only when it is the block that was
 * asked for. Save and Load share one layout, which has to change in both at once: magic, key
 * length, key, sample count, checksum, samples. Load checks these in that order and fills the
 * caller's vector only after the last check has passed. Save writes the same fields to a temporary
 * file and then renames it over the target.
 */
#include "app/SoundCache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Eight characters without a closing zero, so it is written and compared by size, not as a string.
constexpr char kMagic[8] = {'Q', 'B', 'S', 'O', 'U', 'N', 'D', '1'};
// Caps what Load allocates for the key when the stored length is damaged. Save refuses longer
// keys, so what it writes can be read back.
constexpr std::size_t kMaxKey = 256;

uint64_t Checksum(const std::vector<int16_t>& samples) {
    // FNV-1a over the sample bytes: cheap next to reading them, and any flipped byte shows.
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const unsigned char*>(samples.data());
    for (std::size_t i = 0, n = samples.size() * sizeof(int16_t); i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Copies the raw bytes of a value in the machine's own byte order. False when fewer bytes are left
// than the value needs.
template <class T> bool Read(std::istream& in, T& v) {
    return bool(in.read(reinterpret_cast<char*>(&v), sizeof v));
}
template <class T> void Write(std::ostream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

std::string SoundCache::DefaultDir() {
    // A variable that is set but empty counts as unset; otherwise the folder would become
    // "/quillaby" at the root.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/quillaby";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/quillaby";
    return "";
}

bool SoundCache::Load(const std::string& path, const std::string& key, std::size_t count,
                      std::vector<int16_t>& samples, std::string& problem) {
    problem.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false; // no cache yet: nothing to report
    char magic[sizeof kMagic];
    uint32_t keyLength = 0;
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        !Read(in, keyLength) || keyLength > kMaxKey) {
        problem = "not a sound cache";
        return false;
    }
    std::string stored(keyLength, '\0');
    uint64_t storedCount = 0, storedSum = 0;
    if (!in.read(stored.data(), keyLength) || !Read(in, storedCount) || !Read(in, storedSum)) {
        problem = "cut short";
        return false;
    }
    if (stored != key) {
        problem = "made by another build";
        return false;
    }
    // Compared before the buffer is made, so its size comes from the caller and not from a number
    // in the file.
    if (storedCount != count) {
        problem = "of another length";
        return false;
    }
    std::vector<int16_t> made(count);
    // Reading the samples is not enough: the file must also end right after them, so a longer one
    // is refused too.
    if (!in.read(reinterpret_cast<char*>(made.data()), std::streamsize(count * sizeof(int16_t))) ||
        in.peek() != std::char_traits<char>::eof()) {
        problem = "cut short or overlong";
        return false;
    }
    if (Checksum(made) != storedSum) {
        problem = "damaged (checksum differs)";
        return false;
    }
    samples = std::move(made);
    return true;
}

bool SoundCache::Save(const std::string& path, const std::string& key, const std::vector<int16_t>& samples,
                      std::string& problem) {
    problem.clear();
    if (key.size() > kMaxKey) {
        problem = "key too long";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        problem = "cannot make the folder (" + ec.message() + ")";
        return false;
    }
    // The process id keeps two running games from writing to the same temporary file.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(kMagic, sizeof kMagic);
            Write(out, uint32_t(key.size()));
            out.write(key.data(), std::streamsize(key.size()));
            Write(out, uint64_t(samples.size()));
            Write(out, Checksum(samples));
            out.write(reinterpret_cast<const char*>(samples.data()),
                      std::streamsize(samples.size() * sizeof(int16_t)));
        }
        // The flush pushes buffered bytes out now, so that a full disk shows up here and not after
        // the rename. The stream closes at the end of this block, before the file is moved.
        if (!out || !out.flush()) {
            problem = "cannot write " + temp;
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // On POSIX systems a rename replaces an existing target in one step, so a reader finds either
    // the old cache or the new one.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The message is put together before the clean-up, because remove reuses ec.
        problem = "cannot rename " + temp + " (" + ec.message() + ")";
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
