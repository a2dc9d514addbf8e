// Fuzzes opening a damaged settings store: arbitrary bytes as settings.db (and, when the first byte
// says so, a -wal beside it). Opening must never crash, and whatever it decides (a healthy file, a
// file set aside for a fresh one, memory only), the store must then keep what the game sets.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Log.h"
#include "platform/store/SettingsStore.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        // Memory-backed when there is one: every commit syncs the disk, which would bound the fuzzer.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "quillaby-store-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        eng::Log::SetStderrEnabled(false);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = Folder() / "data";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const fs::path db = dir / "settings.db";
    if (size >= 3 && (data[0] & 1)) {
        const size_t split = 3 + ((size_t(data[1]) << 8 | data[2]) % (size - 2));
        Write(db, data + 3, split - 3);
        Write(dir / "settings.db-wal", data + split, size - split);
    } else {
        Write(db, data + (size ? 1 : 0), size ? size - 1 : 0);
    }
    {
        auto store = eng::SettingsStore::Open(dir.string());
        (void)store->GetInt("highestScore", 0);
        (void)store->GetFloat("musicStatus", 1);
        (void)store->GetString("name", "");
        store->SetInt("highestScore", 7);
        // Never below what was set; higher only when the file holds more (a write of 7 that failed on
        // a damaged page leaves the file's own best there, and that counts like another game's).
        const int held = store->SetIntAtLeast("highestScore", 3);
        store->Transaction([&] {
            store->SetString("name", "fuzz");
            store->SetFloat("musicStatus", 0.5f);
        });
        if (held < 7 || store->GetInt("highestScore") != held || store->GetString("name") != "fuzz" ||
            store->GetFloat("musicStatus") != 0.5f)
            std::abort();
    }
    fs::remove_all(dir, ec);
    return 0;
}
