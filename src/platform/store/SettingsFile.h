#pragma once
// The settings file on disk, beside the store that reads it: what a path holds before SQLite opens it,
// setting a damaged file aside with its -wal and -shm, and reading a row's value. For SettingsStore only.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <variant>

namespace eng::settings_file {

// monostate is a row no getter reads (NULL or BLOB, written by another tool); it still counts for HasKey.
using Value = std::variant<std::monostate, long long, double, std::string>;

enum class OpenOutcome { Ok, Damaged, Unusable };

struct Attempt {
    OpenOutcome outcome = OpenOutcome::Ok;
    std::string reason;
    bool busy = false; // another connection held the file; trying again may pass
};

// Only a file whose content is wrong is moved aside. A locked file, an I/O error or a missing permission on
// the folder may pass by themselves, and moving the file then would hide the player's settings for good.
OpenOutcome Classify(int rc);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ColumnText(sqlite3_stmt* stmt, int column);
// A prefs value as stored: whole numbers, reals and text; anything else (NULL, a blob) reads as absent.
Value ColumnValue(sqlite3_stmt* stmt, int column);
std::string Timestamp();
bool Exists(const std::string& path);
// Renames the database and its -wal and -shm to <path>.damaged-YYYYMMDD-HHMMSS[-N]. The -wal must go with
// it: left behind, SQLite would replay its frames into the fresh file.
bool MoveAside(const std::string& path, std::string& movedTo, std::string& error);
// A settings file must start with SQLite's header; an empty one is no store either (the game never leaves
// one: CreateFresh makes a file whole). Checked before SQLite opens it, because SQLite would drop a -wal
// and -shm beside a file it cannot read. Empty when the header is there.
std::string HeaderProblem(const std::string& path);
// What a path names when it is there but no regular file (opening a FIFO would wait for a writer for ever);
// empty for a regular file or nothing at all.
std::string SpecialFileKind(const std::string& path);
// The path as the file part of an SQLite URI.
std::string UriPath(const std::string& path);

} // namespace eng::settings_file
