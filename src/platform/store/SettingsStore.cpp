#include "platform/store/SettingsStore.h"

#include "platform/engine/Log.h"
#include "platform/engine/compat/CharConv.h"
#include "platform/loop/Engine.h"
#include "platform/store/DataFolder.h"
#include "platform/store/SettingsFile.h"
#include "platform/store/Sql.h"

#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace eng {
using namespace settings_file;
namespace {

namespace fs = std::filesystem;

constexpr const char* kExpected = "expected an SQLite database with table prefs(key TEXT PRIMARY KEY, value)";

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
    sqlite3_stmt* dataVersion = nullptr;
    std::map<std::string, Value, std::less<>> values;
    // What PRAGMA data_version said when values were last read from the file; another program's commit
    // changes it, this connection's own commits do not.
    long long seenVersion = -1;
    // Keys whose last write this session did not reach the file: a reload keeps the value set here.
    std::set<std::string, std::less<>> unsaved;
    // Failed writes this session, and the keys already reported (each is said once).
    long long failedWrites = 0;
    std::set<std::string, std::less<>> reportedKeys;
    // Set by NextFrame: then getters look at the file only when looked is false, which NextFrame sets
    // once kLookSeconds have passed since lookedAt.
    bool oncePerFrame = false, looked = false;
    double lookedAt = 0;
    // Saving was found impossible when the store opened; the values were read all the same.
    bool savingOff = false;
    // Rows read from a damaged file before it was set aside.
    std::map<std::string, Value> salvaged;

    // Transaction state: nesting depth, whether a write inside failed (then nothing more goes to disk and the
    // whole transaction is rolled back), and each touched key's value from before, for a throwing fn.
    int depth = 0;
    bool txFailed = false;
    std::string txError;
    std::map<std::string, std::optional<Value>> undo;

    ~Impl() {
        if (failedWrites > 0)
            Log::Error("settings: " + std::to_string(failedWrites) + " writes of " +
                       std::to_string(reportedKeys.size()) + " keys did not reach " + path +
                       " this session; those values are lost");
        Close();
    }

    void Close() {
        for (sqlite3_stmt** stmt : {&upsert, &erase, &begin, &commit, &rollback, &select, &dataVersion}) {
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
        // Never created here: a fresh file comes whole from CreateFresh, so one found without tables is
        // damaged, not another program's store in the making.
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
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
        if (!hasTable) {
            std::string tables;
            if ((rc = Query("SELECT count(*) FROM sqlite_master", &tables)) != SQLITE_OK)
                return Fail(rc, Error());
            if (tables == "0") return Fail(SQLITE_NOTADB, "the database holds no tables");
        }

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
            {&dataVersion, "PRAGMA data_version"},
        };
        for (auto [stmt, sql] : statements) {
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            if (rc != SQLITE_OK) return Fail(rc, Error());
        }
        seenVersion = DataVersion();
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
        Attempt attempt = ConnectOrCreate();
        for (int tries = 0; attempt.busy && tries < 40; ++tries) {
            usleep(50 * 1000);
            attempt = ConnectOrCreate();
        }
        return attempt;
    }

    Attempt ConnectOrCreate() {
        if (!Exists(path)) {
            std::string error;
            if (!CreateFresh(error)) return {OpenOutcome::Unusable, error};
        }
        Attempt attempt = Connect();
        // Moved aside by another program between the two steps: make it again.
        if (attempt.outcome != OpenOutcome::Ok && !Exists(path)) attempt.busy = true;
        return attempt;
    }

    // A fresh store appears at its name complete, with its table: it is made under a name of this
    // process's own and linked into place, so another program opening the folder at the same moment
    // finds either no file or a whole one (and never a half-made one it would take for damaged).
    bool CreateFresh(std::string& error) {
        const std::string temp = path + ".new-" + std::to_string(getpid());
        std::error_code ec;
        fs::remove(temp, ec);
        fs::remove(temp + "-journal", ec);
        sqlite3* fresh = nullptr;
        int rc = sqlite3_open_v2(temp.c_str(), &fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(fresh,
                              "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value)",
                              nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) error = fresh ? sqlite3_errmsg(fresh) : "out of memory";
        sqlite3_close_v2(fresh);
        if (rc == SQLITE_OK) {
#ifdef __EMSCRIPTEN__
            // One page plays on a folder at a time, and its file system has no links.
            if (std::rename(temp.c_str(), path.c_str()) != 0) {
                error = std::error_code(errno, std::generic_category()).message();
                rc = SQLITE_CANTOPEN;
            }
#else
            if (link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
                error = std::error_code(errno, std::generic_category()).message();
                rc = SQLITE_CANTOPEN;
            }
#endif
        }
        fs::remove(temp, ec);
        fs::remove(temp + "-journal", ec);
        return rc == SQLITE_OK;
    }

    long long DataVersion() {
        long long version = -1;
        if (dataVersion && sqlite3_step(dataVersion) == SQLITE_ROW)
            version = sqlite3_column_int64(dataVersion, 0);
        if (dataVersion) sqlite3_reset(dataVersion);
        return version;
    }

    // Reads the file afresh when another program committed to it since the last look. Inside a
    // transaction nobody else can commit, so there is nothing to look for.
    void Refresh(bool always = false) {
        if (!db || depth > 0) return;
        if (oncePerFrame && looked && !always) return;
        looked = true;
        const long long version = DataVersion();
        if (version < 0 || version == seenVersion) return;
        seenVersion = version;
        auto before = std::move(values);
        values.clear();
        if (Load(db) != SQLITE_OK) {
            values = std::move(before); // an unreadable moment: keep what was read last
            return;
        }
        for (const std::string& key : unsaved) {
            auto it = before.find(key);
            if (it == before.end())
                values.erase(key);
            else
                values[key] = it->second;
        }
    }

    // A write that did not reach the file: said once per key, counted always.
    void NoteFailure(const std::string& key, const std::string& error) {
        unsaved.insert(key);
        ++failedWrites;
        if (reportedKeys.insert(key).second)
            Log::Error("settings: cannot save key '" + key + "' to " + path + ": " + error +
                       "; its value is kept for this run only (further failures are counted)");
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
        if (!Exists(path) || !HeaderProblem(path).empty()) return;
        auto tryLoad = [&](const std::string& name, int flags) {
            sqlite3* ro = nullptr;
            bool loaded =
                sqlite3_open_v2(name.c_str(), &ro, flags, nullptr) == SQLITE_OK && Load(ro) == SQLITE_OK;
            sqlite3_close_v2(ro);
            if (!loaded) values.clear();
            return loaded;
        };
        if (tryLoad(path, SQLITE_OPEN_READONLY)) return;
        // An empty -wal (one a failed open just made on a full disk) holds nothing either.
        std::error_code ec;
        if (!Exists(path + "-wal") || fs::file_size(path + "-wal", ec) == 0)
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
        if (Run(stmt, &error)) {
            if (depth == 0) unsaved.erase(key);
            return;
        }
        if (depth > 0) {
            txFailed = true;
            txError = error;
        } else {
            NoteFailure(key, error);
        }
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
    if (Current() == this) SetCurrent(nullptr);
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
    if (const std::string kind = SpecialFileKind(s.path); !kind.empty()) {
        Log::Error("settings: " + s.path + " is " + kind + ", expected a database file; it is left alone" +
                   memoryOnly);
        return store;
    }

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
        s.savingOff = true;
        Log::Error("settings: data folder " + dataDir + " is not writable (" + reason + "); saving is off" +
                   (s.values.empty() ? "" : ", its saved values are used") +
                   "; changes last for this run only");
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
        s.savingOff = true;
        Log::Error("settings: " + s.path + " is not writable (" + reason + "); saving is off" +
                   (s.values.empty() ? " and no saved values could be read" : ", its saved values are used") +
                   "; changes last for this run only");
        return store;
    }
    Attempt attempt;
    if (std::string problem = Exists(s.path) ? HeaderProblem(s.path) : ""; !problem.empty())
        attempt = {OpenOutcome::Damaged, problem};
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
        // A full disk or an I/O error need not hide what the file holds: read it, and save nothing.
        s.values.clear();
        s.LoadReadOnly();
        s.savingOff = true;
        Log::Error("settings: cannot write " + s.path + " (" + attempt.reason +
                   "); saving is off for this run" +
                   (s.values.empty() ? " and no saved values could be read" : ", its saved values are used"));
    }
    return store;
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    _impl->Refresh();
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return defaultValue;
    const long long* value = std::get_if<long long>(&it->second);
    if (!value || *value < INT_MIN || *value > INT_MAX) return defaultValue;
    return int(*value);
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
    _impl->Refresh();
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return defaultValue;
    const double* value = std::get_if<double>(&it->second);
    // A finite double past float's range has no float value (the cast would be undefined).
    if (!value || std::isnan(*value) || (std::isfinite(*value) && std::fabs(*value) > FLT_MAX))
        return defaultValue;
    return float(*value);
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    _impl->Refresh();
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

int SettingsStore::AddInt(const std::string& key, int delta, int defaultValue, int minValue, int maxValue) {
    long long result = 0;
    Transaction([&] {
        // Fresh from the file: another program's earnings and purchases are added to, not replaced.
        result = std::clamp<long long>((long long)GetInt(key, defaultValue) + delta, minValue, maxValue);
        SetInt(key, int(result));
    });
    return int(result);
}

char SettingsStore::TypeOf(const std::string& key) const {
    _impl->Refresh();
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return 0;
    switch (it->second.index()) {
    case 1: return 'i';
    case 2: return 'f';
    case 3: return 's';
    default: return 'n';
    }
}

std::optional<long long> SettingsStore::GetInt64(const std::string& key) const {
    _impl->Refresh();
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return std::nullopt;
    if (const long long* v = std::get_if<long long>(&it->second)) return *v;
    return std::nullopt;
}

std::string SettingsStore::Describe(const std::string& key) const {
    _impl->Refresh();
    auto it = _impl->values.find(key);
    if (it == _impl->values.end()) return "nothing";
    if (const long long* i = std::get_if<long long>(&it->second)) return "the integer " + std::to_string(*i);
    if (const double* d = std::get_if<double>(&it->second)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return std::string("the real number ") + buffer;
    }
    if (const std::string* text = std::get_if<std::string>(&it->second)) {
        std::string shown = text->substr(0, 40);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return "the text '" + shown + (text->size() > 40 ? "...'" : "'");
    }
    // NULL and BLOB rows keep no value in memory; ask the file which it was.
    if (_impl->db) {
        sqlite3_stmt* stmt = nullptr;
        std::string out = "NULL";
        if (sqlite3_prepare_v2(_impl->db, "SELECT typeof(value), length(value) FROM prefs WHERE key = ?1", -1,
                               &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW && ColumnText(stmt, 0) == "blob")
                out = "a blob of " + std::to_string(sqlite3_column_int64(stmt, 1)) + " bytes";
        }
        sqlite3_finalize(stmt);
        return out;
    }
    return "a value of no readable type";
}

bool SettingsStore::SetAside(const std::string& key, const std::string& reason) {
    Impl& s = *_impl;
    bool kept = false;
    Transaction([&] {
        if (!s.values.contains(key)) return; // another program moved it first
        if (s.db && !s.txFailed) {
            const bool ok =
                sql::Exec(s.db, "CREATE TABLE IF NOT EXISTS prefs_damaged(key TEXT NOT NULL, value, "
                                "found_at TEXT NOT NULL, reason TEXT NOT NULL)");
            sql::Statement copy(s.db, "INSERT INTO prefs_damaged(key, value, found_at, reason) "
                                      "SELECT key, value, datetime('now'), ?2 FROM prefs WHERE key = ?1");
            kept = ok && copy.Ok() && copy.Bind(1, key).Bind(2, reason).Run();
            if (!kept) {
                s.txFailed = true;
                s.txError = sql::Error(s.db);
                return;
            }
        }
        s.Write(key, std::nullopt);
    });
    return kept && !s.txFailed;
}

void SettingsStore::NextFrame(double seconds) {
    Impl& s = *_impl;
    if (!s.oncePerFrame || seconds - s.lookedAt >= kLookSeconds || seconds < s.lookedAt) {
        s.oncePerFrame = true;
        s.looked = false;
        s.lookedAt = seconds;
    }
}

long long SettingsStore::FailedWrites() const { return _impl->failedWrites; }

bool SettingsStore::SavingOff() const { return _impl->savingOff; }

std::vector<SettingsStore::Entry> SettingsStore::Entries() const {
    std::vector<Entry> out;
    // Read afresh once, then from a copy: the getters below may read afresh again, which would replace
    // the map under the loop.
    _impl->Refresh();
    const auto values = _impl->values;
    for (const auto& [key, value] : values) {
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

bool SettingsStore::HasKey(const std::string& key) const {
    _impl->Refresh();
    return _impl->values.contains(key);
}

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
    s.txError.clear();
    bool began = false;
    if (s.db) {
        began = s.Run(s.begin, &s.txError);
        if (began) s.Refresh(true); // no other program can commit from here to the end
        s.txFailed = !began;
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
    std::map<std::string, std::optional<Value>> touched = std::move(s.undo);
    s.undo.clear();
    if (!s.db) return;
    if (!s.txFailed && !s.Run(s.commit, &s.txError)) s.txFailed = true;
    if (s.txFailed) s.RollBack();
    for (const auto& entry : touched) {
        if (s.txFailed)
            s.NoteFailure(entry.first, s.txError);
        else
            s.unsaved.erase(entry.first);
    }
}

sqlite3* SettingsStore::Database() const { return _impl->db; }

bool SettingsStore::Persistent() const { return _impl->db != nullptr; }

const std::string& SettingsStore::Path() const { return _impl->path; }

SettingsStore* SettingsStore::Current() {
    const Engine* engine = Engine::Current();
    return engine ? engine->CurrentStore() : nullptr;
}

void SettingsStore::SetCurrent(SettingsStore* store) {
    if (Engine* engine = Engine::Current()) engine->SetCurrentStore(store);
}

} // namespace eng
