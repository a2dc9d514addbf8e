#include "platform/store/SettingsStore.h"

#include "platform/engine/Log.h"
#include "platform/engine/compat/CharConv.h"
#include "platform/store/DataFolder.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace eng {
namespace {

namespace fs = std::filesystem;

// monostate is a row no getter reads (NULL or BLOB, written by another tool); it still counts for HasKey.
using Value = std::variant<std::monostate, long long, double, std::string>;

SettingsStore* gCurrent = nullptr;

constexpr const char* kExpected = "expected an SQLite database with table prefs(key TEXT PRIMARY KEY, value)";

enum class OpenOutcome { Ok, Damaged, Unusable };

struct Attempt {
    OpenOutcome outcome = OpenOutcome::Ok;
    std::string reason;
    bool busy = false; // another connection held the file; trying again may pass
};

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

// An empty file is a valid new database; any other must start with SQLite's header. Checked before SQLite
// opens it, because SQLite would drop a -wal and -shm beside a file it cannot read.
bool HasSqliteHeader(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return true; // unreadable: let SQLite report why
    char header[16] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return got == 0 || (got == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0);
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

} // namespace

struct SettingsStore::Impl {
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* select = nullptr;
    std::map<std::string, Value, std::less<>> values;
    // Rows read from a damaged file before it was set aside.
    std::map<std::string, Value> salvaged;

    // Transaction state: nesting depth, whether a write inside failed (then nothing more goes to disk and the
    // whole transaction is rolled back), and each touched key's value from before, for a throwing fn.
    int depth = 0;
    bool txFailed = false;
    std::map<std::string, std::optional<Value>> undo;

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt** stmt : {&upsert, &erase, &begin, &commit, &rollback, &select}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    Attempt Fail(int rc, std::string reason) {
        // SQLite's integrity report holds one line per problem; our messages are one line each.
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' ';
        Attempt attempt{Classify(rc), std::move(reason),
                        (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED};
        Close();
        return attempt;
    }

    // Runs a statement that returns at most one interesting row; gives the first column of the first row.
    int Query(const char* sql, std::string* firstValue = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        bool first = true;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (first && firstValue) *firstValue = ColumnText(stmt, 0);
            first = false;
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    Attempt Connect() {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, Error());
        sqlite3_extended_result_codes(db, 1);
        // Every commit on this connection (ours, the other services' tables, the new table of a fresh
        // file) reaches the data folder's durable copy.
        DataFolder::PersistAfterCommits(db);
        // Until the file has passed the checks, closing must not checkpoint into it nor delete its -wal and
        // -shm: a damaged set is moved aside as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The leaderboard or a tool may hold the file for a moment; wait briefly instead of failing a write.
        sqlite3_busy_timeout(db, 1000);

        if ((rc = Query("PRAGMA synchronous=FULL")) != SQLITE_OK) return Fail(rc, Error());

        // Check before anything writes: a damaged file is moved aside with exactly the bytes it had.
        std::string check;
        if ((rc = Query("PRAGMA quick_check", &check)) != SQLITE_OK) {
            Salvage(rc);
            return Fail(rc, Error());
        }
        if (check != "ok") {
            Salvage(SQLITE_CORRUPT);
            return Fail(SQLITE_CORRUPT, "integrity check: " + check);
        }
        bool hasTable = false;
        Attempt shape = CheckTable(hasTable);
        if (shape.outcome != OpenOutcome::Ok) return shape;

        std::string mode;
        const std::string wanted = DataFolder::JournalMode();
        if ((rc = Query(("PRAGMA journal_mode=" + wanted).c_str(), &mode)) != SQLITE_OK)
            return Fail(rc, Error());
        if (!EqualsNoCase(mode, wanted))
            Log::Warning("settings: " + path + " stays in journal mode '" + mode + "' (expected " + wanted +
                         "); writes are still kept");
        if (!hasTable) {
            // Two programs may create the same fresh store at once: whoever comes second finds the table
            // made, and checks it like any other.
            if ((rc = Query("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)")) !=
                SQLITE_OK)
                return Fail(rc, Error());
            shape = CheckTable(hasTable);
            if (shape.outcome != OpenOutcome::Ok) return shape;
        }

        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&upsert, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)"},
            {&erase, "DELETE FROM prefs WHERE key = ?1"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
            {&select, "SELECT value FROM prefs WHERE key = ?1"},
        };
        for (auto [stmt, sql] : statements) {
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            if (rc != SQLITE_OK) return Fail(rc, Error());
        }
        if ((rc = Load(db)) != SQLITE_OK) {
            Salvage(rc);
            return Fail(rc, Error());
        }
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return {};
    }

    // A file with a bad page may still hold most of the player's values: every prefs row that can be read
    // before the damage is kept, to be carried into the fresh store.
    void Salvage(int rc) {
        salvaged.clear();
        if (!db || Classify(rc) != OpenOutcome::Damaged) return;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) continue;
            salvaged[ColumnText(stmt, 0)] = ColumnValue(stmt, 1);
        }
        sqlite3_finalize(stmt);
    }

    // Copies of the game started together on one fresh folder race to set up the file (journal mode,
    // table), and SQLite answers some of those steps with "locked" at once instead of waiting: try again
    // for a while.
    Attempt ConnectWhenFree() {
        Attempt attempt = Connect();
        for (int tries = 0; attempt.busy && tries < 40; ++tries) {
            usleep(50 * 1000);
            attempt = Connect();
        }
        return attempt;
    }

    // A missing table is fine (a new or empty file); one of another shape means the file is not ours.
    Attempt CheckTable(bool& exists) {
        std::string type;
        int rc = Query("SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE", &type);
        if (rc != SQLITE_OK) return Fail(rc, Error());
        exists = !type.empty();
        if (!exists) return {};
        if (type != "table") return Fail(SQLITE_CORRUPT, "prefs is a " + type + ", not a table");

        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, Error());
        // Rows: cid, name, type, notnull, dflt_value, pk.
        std::string columns;
        bool good = true;
        int count = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string name = ColumnText(stmt, 1);
            std::string declared = ColumnText(stmt, 2);
            int pk = sqlite3_column_int(stmt, 5);
            columns += (count ? ", " : "") + name + (declared.empty() ? "" : " " + declared);
            if (count == 0)
                good = good && EqualsNoCase(name, "key") && EqualsNoCase(declared, "TEXT") && pk == 1;
            if (count == 1) good = good && EqualsNoCase(name, "value") && pk == 0;
            ++count;
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return Fail(rc, Error());
        if (!good || count != 2) return Fail(SQLITE_CORRUPT, "table prefs has columns (" + columns + ")");
        return {};
    }

    int Load(sqlite3* from) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(from, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) continue;
            values[ColumnText(stmt, 0)] = ColumnValue(stmt, 1);
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // A folder we may not write may still hold the player's settings: read them without writing anything
    // (no journal mode change, no table). Whatever fails here just leaves the store empty.
    // A WAL file without its -shm cannot be opened read-only in such a folder; with no -wal beside it (the
    // usual state after a clean exit) the file alone is complete and is read as immutable.
    void LoadReadOnly() {
        if (!Exists(path) || !HasSqliteHeader(path)) return;
        auto tryLoad = [&](const std::string& name, int flags) {
            sqlite3* ro = nullptr;
            bool loaded =
                sqlite3_open_v2(name.c_str(), &ro, flags, nullptr) == SQLITE_OK && Load(ro) == SQLITE_OK;
            sqlite3_close_v2(ro);
            if (!loaded) values.clear();
            return loaded;
        };
        if (tryLoad(path, SQLITE_OPEN_READONLY)) return;
        if (!Exists(path + "-wal"))
            tryLoad("file:" + UriPath(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }

    // Steps a prepared statement to its end and resets it; on failure fills error.
    bool Run(sqlite3_stmt* stmt, std::string* error = nullptr) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && error) *error = Error();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    }

    // value empty = delete. Memory first: it is what the game reads, whatever the disk does.
    void Write(const std::string& key, std::optional<Value> value) {
        if (depth > 0 && !undo.contains(key)) {
            auto it = values.find(key);
            undo[key] = it == values.end() ? std::nullopt : std::optional<Value>(it->second);
        }
        if (value)
            values[key] = *value;
        else
            values.erase(key);

        if (!db || (depth > 0 && txFailed)) return;
        sqlite3_stmt* stmt = value ? upsert : erase;
        sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        if (value) {
            if (auto* i = std::get_if<long long>(&*value))
                sqlite3_bind_int64(stmt, 2, *i);
            else if (auto* d = std::get_if<double>(&*value))
                sqlite3_bind_double(stmt, 2, *d);
            else if (auto* s = std::get_if<std::string>(&*value))
                sqlite3_bind_text(stmt, 2, s->data(), int(s->size()), SQLITE_TRANSIENT);
        }
        std::string error;
        if (Run(stmt, &error)) return;
        Log::Error("settings: cannot save key '" + key + "' to " + path + ": " + error +
                   "; the value is kept for this run only");
        if (depth > 0) txFailed = true;
    }

    // The int the file holds for key now (another program may have written it since Load); nothing
    // when it holds none, another type, or cannot be read.
    std::optional<long long> ReadIntFromDisk(const std::string& key) {
        if (!db) return std::nullopt;
        sqlite3_bind_text(select, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        std::optional<long long> out;
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_type(select, 0) == SQLITE_INTEGER)
            out = sqlite3_column_int64(select, 0);
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return out;
    }

    // Ends a failed or aborted transaction; SQLite may already have rolled it back itself.
    void RollBack() {
        if (db && !sqlite3_get_autocommit(db)) Run(rollback);
    }
};

SettingsStore::SettingsStore() : _impl(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
    if (gCurrent == this) gCurrent = nullptr;
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore());
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& dataDir) {
    auto store = std::unique_ptr<SettingsStore>(new SettingsStore());
    Impl& s = *store->_impl;
    const std::string memoryOnly = "; settings are kept in memory for this run only";
    if (dataDir.empty()) {
        Log::Error("settings: no data folder given" + memoryOnly);
        return store;
    }
    s.path = (fs::path(dataDir) / "settings.db").string();

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir, ec)) {
        Log::Error("settings: cannot create data folder " + dataDir + " (" +
                   (ec ? ec.message() : std::string("a file of that name is in the way")) + ")" + memoryOnly);
        return store;
    }
    if (access(dataDir.c_str(), W_OK | X_OK) != 0) {
        std::string reason = std::error_code(errno, std::generic_category()).message();
        s.LoadReadOnly();
        Log::Error("settings: data folder " + dataDir + " is not writable (" + reason + ")" + memoryOnly +
                   (s.values.empty() ? "" : " (saved values were read)"));
        return store;
    }

    // Checking a WAL file leaves an empty -wal and a -shm when it had none; those are ours to remove again,
    // so that a damaged file is moved aside exactly as it was found.
    const bool hadWal = Exists(s.path + "-wal"), hadShm = Exists(s.path + "-shm");
    // A file we may read but not write (mode 444, immutable) is the player's settings all the same:
    // read them and save nothing. One we may not even read is left alone for the same reason.
    if (Exists(s.path) && access(s.path.c_str(), R_OK | W_OK) != 0) {
        std::string reason = std::error_code(errno, std::generic_category()).message();
        if (access(s.path.c_str(), R_OK) != 0) {
            Log::Error("settings: cannot read " + s.path + " (" + reason + ")" + memoryOnly);
            return store;
        }
        s.LoadReadOnly();
        Log::Error("settings: " + s.path + " is not writable (" + reason + "); saving is off" +
                   (s.values.empty() ? " and no saved values could be read" : ", its saved values are used") +
                   "; changes last for this run only");
        return store;
    }
    Attempt attempt;
    if (Exists(s.path) && !HasSqliteHeader(s.path))
        attempt = {OpenOutcome::Damaged, "file is not a database"};
    else
        attempt = s.ConnectWhenFree();

    if (attempt.outcome == OpenOutcome::Damaged) {
        s.values.clear();
        std::error_code sizeError;
        if (!hadWal && Exists(s.path + "-wal") && fs::file_size(s.path + "-wal", sizeError) == 0 &&
            !sizeError) {
            fs::remove(s.path + "-wal", sizeError);
            if (!hadShm) fs::remove(s.path + "-shm", sizeError);
        }
        std::string movedTo, error;
        if (!MoveAside(s.path, movedTo, error)) {
            s.values.insert(s.salvaged.begin(), s.salvaged.end());
            Log::Error("settings: " + s.path + " is damaged (" + attempt.reason + "; " + kExpected +
                       ") and " + error + memoryOnly);
            return store;
        }
        std::map<std::string, Value> salvaged = std::move(s.salvaged);
        const std::string damage = attempt.reason;
        attempt = s.ConnectWhenFree();
        if (attempt.outcome == OpenOutcome::Ok && !salvaged.empty()) {
            store->Transaction([&] {
                for (auto& [key, value] : salvaged) s.Write(key, value);
            });
        }
        Log::Error("settings: " + s.path + " is damaged (" + damage + "; " + kExpected + "); moved it to " +
                   movedTo + " and started fresh settings" +
                   (salvaged.empty() ? std::string()
                                     : " with the " + std::to_string(salvaged.size()) +
                                           " saved values it could still read"));
    }
    if (attempt.outcome != OpenOutcome::Ok) {
        s.values.clear();
        Log::Error("settings: cannot open " + s.path + " (" + attempt.reason + ")" + memoryOnly);
    }
    return store;
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return defaultValue;
    const long long* value = std::get_if<long long>(&it->second);
    if (!value || *value < INT_MIN || *value > INT_MAX) return defaultValue;
    return int(*value);
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return defaultValue;
    const double* value = std::get_if<double>(&it->second);
    // A finite double past float's range has no float value (the cast would be undefined).
    if (!value || std::isnan(*value) || (std::isfinite(*value) && std::fabs(*value) > FLT_MAX))
        return defaultValue;
    return float(*value);
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    _impl->Write(key, Value(static_cast<long long>(value)));
}

void SettingsStore::SetFloat(const std::string& key, float value) {
    if (std::isnan(value)) {
        Log::Error("settings: key '" + key + "' was given NaN (expected a number); it keeps its old value");
        return;
    }
    _impl->Write(key, Value(static_cast<double>(value)));
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    _impl->Write(key, Value(value));
}

int SettingsStore::SetIntAtLeast(const std::string& key, int value) {
    Impl& s = *_impl;
    auto asInt = [](std::optional<long long> v) -> std::optional<long long> {
        return v && *v >= INT_MIN && *v <= INT_MAX ? v : std::nullopt;
    };
    long long held = value;
    Transaction([&] {
        // Inside BEGIN IMMEDIATE no other program can write between this read and the write below. The
        // value in memory counts too: an earlier write of this game's may have failed to reach the disk.
        const std::optional<long long> disk = asInt(!s.txFailed ? s.ReadIntFromDisk(key) : std::nullopt);
        std::optional<long long> memory;
        if (auto it = s.values.find(key); it != s.values.end())
            if (auto* i = std::get_if<long long>(&it->second)) memory = asInt(*i);
        held = std::max({held, disk.value_or(held), memory.value_or(held)});
        if (disk != held)
            s.Write(key, Value(held));
        else
            s.values[key] = Value(held); // what the file holds, for the getters
    });
    return int(held);
}

std::vector<SettingsStore::Entry> SettingsStore::Entries() const {
    std::vector<Entry> out;
    for (const auto& [key, value] : _impl->values) {
        if (std::holds_alternative<long long>(value)) {
            if (HasKey(key) && GetInt(key, 0) == GetInt(key, 1))
                out.push_back({key, 'i', std::to_string(GetInt(key))});
        } else if (std::holds_alternative<double>(value)) {
            const float f = GetFloat(key, std::numeric_limits<float>::quiet_NaN());
            if (std::isnan(f)) continue;
            out.push_back({key, 'f', compat::ShortestText(f)});
        } else if (auto* text = std::get_if<std::string>(&value)) {
            out.push_back({key, 's', *text});
        }
    }
    return out;
}

bool SettingsStore::HasKey(const std::string& key) const { return _impl->values.contains(key); }

void SettingsStore::DeleteKey(const std::string& key) { _impl->Write(key, std::nullopt); }

void SettingsStore::Transaction(const std::function<void()>& fn) {
    Impl& s = *_impl;
    if (s.depth > 0) {
        // Joins the outer transaction: the outer call commits or rolls back everything.
        ++s.depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{s.depth};
        fn();
        return;
    }

    s.undo.clear();
    s.txFailed = false;
    bool began = false;
    if (s.db) {
        std::string error;
        began = s.Run(s.begin, &error);
        if (!began) {
            Log::Error("settings: cannot start a transaction on " + s.path + ": " + error +
                       "; its values are kept for this run only");
            s.txFailed = true;
        }
    }
    s.depth = 1;
    try {
        fn();
    } catch (...) {
        s.depth = 0;
        s.RollBack();
        for (auto& [key, before] : s.undo) {
            if (before)
                s.values[key] = std::move(*before);
            else
                s.values.erase(key);
        }
        s.undo.clear();
        throw;
    }
    s.depth = 0;
    size_t touched = s.undo.size();
    s.undo.clear();
    if (!began) return;
    std::string error;
    if (s.txFailed) {
        s.RollBack();
        Log::Error("settings: a transaction of " + std::to_string(touched) + " keys was not saved to " +
                   s.path + "; its values are kept for this run only");
    } else if (!s.Run(s.commit, &error)) {
        s.RollBack();
        Log::Error("settings: cannot commit a transaction of " + std::to_string(touched) + " keys to " +
                   s.path + ": " + error + "; its values are kept for this run only");
    }
}

sqlite3* SettingsStore::Database() const { return _impl->db; }

bool SettingsStore::Persistent() const { return _impl->db != nullptr; }

const std::string& SettingsStore::Path() const { return _impl->path; }

SettingsStore* SettingsStore::Current() { return gCurrent; }

void SettingsStore::SetCurrent(SettingsStore* store) { gCurrent = store; }

} // namespace eng
