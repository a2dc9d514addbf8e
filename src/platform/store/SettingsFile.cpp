#include "platform/store/SettingsFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace eng::settings_file {

namespace fs = std::filesystem;

// Only a file whose content is wrong is moved aside. A locked file, an I/O error or a missing permission on
// the folder may pass by themselves, and moving the file then would hide the player's settings for good.
OpenOutcome Classify(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? OpenOutcome::Damaged
                                                                 : OpenOutcome::Unusable;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt, column)));
}

// A prefs value as stored: whole numbers, reals and text; anything else (NULL, a blob) reads as absent.
Value ColumnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return static_cast<long long>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: return ColumnText(stmt, column);
    default: return {};
    }
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames the database and its -wal and -shm to <path>.damaged-YYYYMMDD-HHMMSS[-N]. The -wal must go with
// it: left behind, SQLite would replay its frames into the fresh file.
bool MoveAside(const std::string& path, std::string& movedTo, std::string& error) {
    std::string base = path + ".damaged-" + Timestamp();
    std::string target = base;
    for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
        target = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = "cannot rename it to " + target + ": " + ec.message();
        return false;
    }
    movedTo = target;
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!Exists(path + suffix)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            error = "moved it to " + target + " but cannot move its " + suffix + " file: " + ec.message();
            return false;
        }
    }
    return true;
}

// A settings file must start with SQLite's header; an empty one is no store either (the game never leaves
// one: CreateFresh makes a file whole). Checked before SQLite opens it, because SQLite would drop a -wal
// and -shm beside a file it cannot read. Empty when the header is there.
std::string HeaderProblem(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {}; // unreadable: let SQLite report why
    char header[16] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got == 0) return "file is empty";
    return got == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0 ? ""
                                                                                   : "file is not a database";
}

// What a path names when it is there but no regular file (opening a FIFO would wait for a writer for ever);
// empty for a regular file or nothing at all.
std::string SpecialFileKind(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "a special file";
}

std::string UriPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
} // namespace eng::settings_file
