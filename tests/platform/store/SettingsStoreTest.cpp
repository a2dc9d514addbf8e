#include "platform/store/SettingsStore.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using eng::Log;
using eng::LogLevel;
using eng::SettingsStore;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares without printing the bytes: damaged files are mostly noise.
::testing::AssertionResult HasBytes(const fs::path& path, const std::string& expected) {
    if (!fs::exists(path)) return ::testing::AssertionFailure() << path << " does not exist";
    std::string actual = ReadBytes(path);
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << path << " has other bytes (" << actual.size() << " bytes, expected " << expected.size() << ")";
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Deterministic noise that no SQLite header starts with.
std::string Garbage(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 16);
    }
    return bytes;
}

// A plain connection to the file, as another tool would open it.
class RawDb {
  public:
    explicit RawDb(const fs::path& path) {
        if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(_db);
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }

    // Every row, columns joined by '|', NULL shown as "NULL"; the text parameter binds to ?1.
    std::vector<std::string> Rows(const std::string& sql, const std::string& param = "") {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
            return rows;
        }
        if (sqlite3_bind_parameter_count(stmt) > 0)
            sqlite3_bind_text(stmt, 1, param.c_str(), int(param.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                row += (c ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    std::string One(const std::string& sql, const std::string& param = "") {
        auto rows = Rows(sql, param);
        return rows.empty() ? "<no row>" : rows[0];
    }

  private:
    sqlite3* _db = nullptr;
};

// Runs body in a forked child that then kills itself the hard way: no destructors, no close, no checkpoint.
// body may also kill the child itself earlier.
void RunInKilledChild(const std::function<void()>& body) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        body();
        kill(getpid(), SIGKILL);
        _exit(100);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child was not killed, status " << status;
}

// Runs body in a forked child and gives its exit code (the child prints what went wrong to stderr).
int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(body());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _root = pattern;
        dataDir = (_root / "data").string();
        dbPath = (_root / "data" / "settings.db").string();
        Log::SetStderrEnabled(false);
        Log::SetListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
    }

    void TearDown() override {
        Log::SetListener({});
        Log::SetStderrEnabled(true);
        std::error_code ec;
        for (auto& entry : fs::recursive_directory_iterator(_root, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(_root, ec);
    }

    // Files in the data folder named settings.db.damaged-YYYYMMDD-HHMMSS[-N] (the set's main file only).
    std::vector<fs::path> DamagedFiles() const {
        auto isDamagedName = [](const std::string& name) {
            const std::string prefix = "settings.db.damaged-";
            const std::string pattern = "dddddddd-dddddd"; // d: a digit
            if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + pattern.size())
                return false;
            for (size_t i = 0; i < pattern.size(); ++i) {
                char c = name[prefix.size() + i];
                if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != pattern[i])
                    return false;
            }
            std::string rest = name.substr(prefix.size() + pattern.size());
            return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                                    rest.find_first_not_of("0123456789", 1) == std::string::npos);
        };
        std::vector<fs::path> found;
        for (auto& entry : fs::directory_iterator(dataDir))
            if (isDamagedName(entry.path().filename().string())) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path _root;
    std::string dataDir;
    std::string dbPath;
    std::vector<std::string> errors;
};

TEST_F(SettingsStoreTest, ValuesPersistAcrossReopen) {
    const std::string injection = "x'); DROP TABLE prefs; --";
    {
        auto store = SettingsStore::Open(dataDir);
        ASSERT_TRUE(store->Persistent());
        EXPECT_EQ(store->Path(), dbPath);
        store->SetInt("coins", 1250);
        store->SetFloat("volume", 0.75f);
        store->SetString("name", "Quill \"the\" Snake\nline two");
        store->SetString(injection, "still a key");
        store->SetInt("changed", 1);
        store->SetString("changed", "now a string");
        store->SetInt("gone", 3);
        store->DeleteKey("gone");
    }
    auto store = SettingsStore::Open(dataDir);
    ASSERT_TRUE(store->Persistent());
    EXPECT_EQ(store->GetInt("coins"), 1250);
    EXPECT_EQ(store->GetFloat("volume"), 0.75f);
    EXPECT_EQ(store->GetString("name"), "Quill \"the\" Snake\nline two");
    EXPECT_EQ(store->GetString(injection), "still a key");
    EXPECT_EQ(store->GetString("changed"), "now a string");
    EXPECT_EQ(store->GetInt("changed", -1), -1);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_TRUE(DamagedFiles().empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SettingsStoreTest, ValuesSurviveAKilledProcess) {
    RunInKilledChild([&] {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("coins", 42);
        store->SetFloat("volume", 0.25f);
        store->SetString("skin", "striped");
    });
    auto store = SettingsStore::Open(dataDir);
    ASSERT_TRUE(store->Persistent());
    EXPECT_EQ(store->GetInt("coins"), 42);
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
    EXPECT_EQ(store->GetString("skin"), "striped");
    EXPECT_TRUE(DamagedFiles().empty());
}

// Every getter on every stored kind: only the matching type gives the value, all others the default. Rows
// are checked in the live store and after reopening; the raw rows stand for what another tool may write.
TEST_F(SettingsStoreTest, ReadAsAnotherTypeGivesTheDefault) {
    constexpr int intDefault = -7;
    constexpr float floatDefault = -7.5f;
    const std::string stringDefault = "default";
    struct Case {
        const char* key;
        std::function<void(SettingsStore&)> set; // through the store
        const char* sqlValue;                    // or as a literal written by another tool
        std::optional<int> asInt;                // nullopt: the default
        std::optional<float> asFloat;
        std::optional<std::string> asString;
    };
    const std::vector<Case> cases = {
        {"int", [](SettingsStore& s) { s.SetInt("int", 7); }, nullptr, 7, {}, {}},
        {"int zero", [](SettingsStore& s) { s.SetInt("int zero", 0); }, nullptr, 0, {}, {}},
        {"int min", [](SettingsStore& s) { s.SetInt("int min", INT_MIN); }, nullptr, INT_MIN, {}, {}},
        {"float", [](SettingsStore& s) { s.SetFloat("float", 2.5f); }, nullptr, {}, 2.5f, {}},
        {"whole float", [](SettingsStore& s) { s.SetFloat("whole float", 3.0f); }, nullptr, {}, 3.0f, {}},
        {"numeric string",
         [](SettingsStore& s) { s.SetString("numeric string", "7"); },
         nullptr,
         {},
         {},
         "7"},
        {"empty string", [](SettingsStore& s) { s.SetString("empty string", ""); }, nullptr, {}, {}, ""},
        {"raw integer", nullptr, "12", 12, {}, {}},
        {"raw real", nullptr, "0.5", {}, 0.5f, {}},
        {"raw text number", nullptr, "'2.5'", {}, {}, "2.5"},
        {"raw null", nullptr, "NULL", {}, {}, {}},
        {"raw blob", nullptr, "x'00ff'", {}, {}, {}},
        {"raw integer past int", nullptr, "1099511627776", {}, {}, {}},
        {"raw real past float", nullptr, "1e300", {}, {}, {}},
    };
    auto check = [&](SettingsStore& store, const Case& c) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store.HasKey(c.key));
        EXPECT_EQ(store.GetInt(c.key, intDefault), c.asInt.value_or(intDefault));
        EXPECT_EQ(store.GetFloat(c.key, floatDefault), c.asFloat.value_or(floatDefault));
        EXPECT_EQ(store.GetString(c.key, stringDefault), c.asString.value_or(stringDefault));
    };
    {
        auto store = SettingsStore::Open(dataDir);
        for (auto& c : cases)
            if (c.set) {
                c.set(*store);
                check(*store, c);
            }
    }
    {
        RawDb raw(dbPath);
        for (auto& c : cases)
            if (c.sqlValue)
                raw.Exec("INSERT INTO prefs(key, value) VALUES('" + std::string(c.key) + "', " + c.sqlValue +
                         ")");
    }
    auto store = SettingsStore::Open(dataDir);
    for (auto& c : cases) check(*store, c);
}

TEST_F(SettingsStoreTest, AbsentKeyGivesTheDefault) {
    std::unique_ptr<SettingsStore> stores[] = {SettingsStore::OpenInMemory(), SettingsStore::Open(dataDir)};
    for (auto& store : stores) {
        SCOPED_TRACE(store->Persistent() ? "on disk" : "in memory");
        EXPECT_FALSE(store->HasKey("never set"));
        EXPECT_EQ(store->GetInt("never set", 9), 9);
        EXPECT_EQ(store->GetFloat("never set", 1.5f), 1.5f);
        EXPECT_EQ(store->GetString("never set", "fallback"), "fallback");
        EXPECT_EQ(store->GetInt("never set"), 0);
        EXPECT_EQ(store->GetString("never set"), "");
        store->SetInt("deleted", 4);
        store->DeleteKey("deleted");
        store->DeleteKey("never set");
        EXPECT_FALSE(store->HasKey("deleted"));
        EXPECT_EQ(store->GetInt("deleted", 9), 9);
    }
}

TEST_F(SettingsStoreTest, NaNIsRefusedAndTheOldValueKept) {
    auto store = SettingsStore::Open(dataDir);
    store->SetFloat("speed", 1.5f);
    store->SetFloat("speed", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(store->GetFloat("speed"), 1.5f);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("speed"), std::string::npos) << errors[0];
    store.reset();
    EXPECT_EQ(SettingsStore::Open(dataDir)->GetFloat("speed"), 1.5f);
}

// A killed process in the middle of a Transaction must leave the file as it was before it: the purchase's
// coins are not spent without the item, nor the reverse.
TEST_F(SettingsStoreTest, TransactionInterruptedByAKillLeavesNeitherWrite) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> body;
    };
    const Case cases[] = {
        {"after the first of two sets",
         [](SettingsStore& s) {
             s.Transaction([&] {
                 s.SetInt("coins", 5);
                 kill(getpid(), SIGKILL);
                 s.SetString("item", "hat");
             });
         }},
        {"after a nested transaction returned",
         [](SettingsStore& s) {
             s.Transaction([&] {
                 s.Transaction([&] { s.SetInt("coins", 5); });
                 s.DeleteKey("badge");
                 kill(getpid(), SIGKILL);
                 s.SetString("item", "hat");
             });
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto store = SettingsStore::Open(dataDir);
            store->SetInt("coins", 10);
            store->SetString("badge", "gold");
            store->DeleteKey("item");
        }
        RunInKilledChild([&] { c.body(*SettingsStore::Open(dataDir)); });
        auto store = SettingsStore::Open(dataDir);
        ASSERT_TRUE(store->Persistent());
        EXPECT_EQ(store->GetInt("coins"), 10);
        EXPECT_EQ(store->GetString("badge"), "gold");
        EXPECT_FALSE(store->HasKey("item"));
    }
    EXPECT_TRUE(DamagedFiles().empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SettingsStoreTest, CompletedTransactionSurvivesAKill) {
    RunInKilledChild([&] {
        auto store = SettingsStore::Open(dataDir);
        store->Transaction([&] {
            store->SetInt("coins", 90);
            store->SetString("item", "hat");
        });
    });
    auto store = SettingsStore::Open(dataDir);
    EXPECT_EQ(store->GetInt("coins"), 90);
    EXPECT_EQ(store->GetString("item"), "hat");
}

// A throwing fn undoes its writes on disk and in memory, including those of a nested Transaction that had
// already returned.
TEST_F(SettingsStoreTest, ThrowingTransactionUndoesEverything) {
    for (bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in memory");
        auto store = onDisk ? SettingsStore::Open(dataDir) : SettingsStore::OpenInMemory();
        store->SetInt("coins", 10);
        store->SetString("badge", "gold");
        EXPECT_THROW(store->Transaction([&] {
            store->Transaction([&] { store->SetInt("coins", 5); });
            store->SetString("item", "hat");
            store->SetInt("item", 2);
            store->DeleteKey("badge");
            throw std::runtime_error("purchase refused");
        }),
                     std::runtime_error);
        auto expectBefore = [](SettingsStore& s) {
            EXPECT_EQ(s.GetInt("coins"), 10);
            EXPECT_EQ(s.GetString("badge"), "gold");
            EXPECT_FALSE(s.HasKey("item"));
        };
        expectBefore(*store);
        // The store still writes afterwards, outside and inside transactions.
        store->Transaction([&] { store->SetInt("level", 3); });
        store->SetInt("score", 8);
        if (onDisk) {
            store.reset();
            store = SettingsStore::Open(dataDir);
            expectBefore(*store);
            EXPECT_EQ(store->GetInt("level"), 3);
            EXPECT_EQ(store->GetInt("score"), 8);
        }
    }
}

// Damaged files of several kinds are moved aside with their bytes (and their -wal and -shm), one error line
// names them, and the fresh store then works and persists.
TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideAndAFreshStoreWorks) {
    auto validStore = [&](int keys) {
        fs::remove_all(dataDir);
        auto store = SettingsStore::Open(dataDir);
        for (int i = 0; i < keys; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"garbage bytes", [&] { WriteBytes(dbPath, Garbage(8192, 1)); }},
        {"garbage with -wal and -shm",
         [&] {
             WriteBytes(dbPath, Garbage(8192, 2));
             WriteBytes(dbPath + "-wal", Garbage(5000, 3));
             WriteBytes(dbPath + "-shm", Garbage(32768, 4));
         }},
        {"a corrupt page",
         [&] {
             validStore(300);
             std::string bytes = ReadBytes(dbPath);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             bytes.replace(size_t(2) * 4096, 4096, Garbage(4096, 5));
             WriteBytes(dbPath, bytes);
         }},
        {"a corrupt page with a -wal of the last writes",
         [&] {
             validStore(300);
             RunInKilledChild([&] {
                 auto store = SettingsStore::Open(dataDir);
                 store->SetInt("extra", 1);
                 kill(getpid(), SIGKILL);
             });
             ASSERT_TRUE(fs::exists(dbPath + "-wal"));
             // Every page but the header: the few pages the -wal holds newer copies of hide no damage.
             std::string bytes = ReadBytes(dbPath);
             bytes.replace(4096, bytes.size() - 4096, Garbage(bytes.size() - 4096, 8));
             WriteBytes(dbPath, bytes);
         }},
        {"a truncated file",
         [&] {
             validStore(300);
             std::string bytes = ReadBytes(dbPath);
             WriteBytes(dbPath, bytes.substr(0, bytes.size() / 2));
         }},
        {"a prefs table of another shape",
         [&] {
             // Made by another tool, in rollback journal mode: checking it must not switch it to WAL.
             RawDb raw(dbPath);
             raw.Exec("CREATE TABLE prefs(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO prefs VALUES(1, "
                      "'key0')");
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        c.damage();
        errors.clear();
        std::string bytes = ReadBytes(dbPath);
        std::optional<std::string> wal;
        if (fs::exists(dbPath + "-wal")) wal = ReadBytes(dbPath + "-wal");
        const bool shm = fs::exists(dbPath + "-shm");

        auto store = SettingsStore::Open(dataDir);
        ASSERT_TRUE(store->Persistent());
        // Rows still readable in front of the damage are carried over, and only as they were.
        for (int i = 0; i < 300; ++i) {
            const std::string key = "key" + std::to_string(i);
            if (store->HasKey(key)) {
                EXPECT_EQ(store->GetString(key), std::string(100, 'v')) << key;
            }
        }
        EXPECT_FALSE(store->HasKey("key0") && std::string(c.name) == "a prefs table of another shape");
        auto damaged = DamagedFiles();
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_TRUE(HasBytes(damaged[0], bytes));
        // The set moved aside is the one that was there, no more files and no fewer. The -shm is an index
        // that SQLite rewrites while reading, so only its presence counts.
        if (wal) {
            EXPECT_TRUE(HasBytes(damaged[0].string() + "-wal", *wal));
        } else {
            EXPECT_FALSE(fs::exists(damaged[0].string() + "-wal"));
        }
        EXPECT_EQ(fs::exists(damaged[0].string() + "-shm"), shm);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(dbPath), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(damaged[0].filename().string()), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];

        store->SetInt("fresh", 1);
        store.reset();
        store = SettingsStore::Open(dataDir);
        EXPECT_EQ(store->GetInt("fresh"), 1);
        EXPECT_EQ(DamagedFiles().size(), 1u);
        EXPECT_EQ(errors.size(), 1u);
    }
}

// One bad page in a table the game never reads: the file is still set aside (a later write could
// meet the damage), but every prefs row goes into the fresh store.
TEST_F(SettingsStoreTest, ABadPageElsewhereKeepsEveryPrefsRow) {
    {
        auto store = SettingsStore::Open(dataDir);
        for (int i = 0; i < 20; ++i) store->SetInt("key" + std::to_string(i), 1000 + i);
        store->SetString("name", "Quill");
    }
    int page = 0, pageSize = 0;
    {
        RawDb raw(dbPath);
        raw.Exec("CREATE TABLE other(id INTEGER PRIMARY KEY, data TEXT)");
        raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO other SELECT i, hex(randomblob(200)) FROM n");
        page = std::stoi(raw.One("SELECT rootpage FROM sqlite_master WHERE name = 'other'"));
        pageSize = std::stoi(raw.One("PRAGMA page_size"));
    }
    ASSERT_FALSE(fs::exists(dbPath + "-wal")) << "the last close checkpoints";
    std::string bytes = ReadBytes(dbPath);
    bytes.replace(size_t(page - 1) * size_t(pageSize), size_t(pageSize), Garbage(size_t(pageSize), 9));
    WriteBytes(dbPath, bytes);

    auto store = SettingsStore::Open(dataDir);
    ASSERT_TRUE(store->Persistent());
    ASSERT_EQ(DamagedFiles().size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("21 saved values"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
    store.reset();
    store = SettingsStore::Open(dataDir);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(store->GetInt("key" + std::to_string(i)), 1000 + i) << i;
    EXPECT_EQ(store->GetString("name"), "Quill");
    EXPECT_EQ(errors.size(), 1u);
}

// A settings file the player may read but not write (mode 444; as root, which writes through modes,
// the immutable flag) is healthy: its values are used, nothing is moved, saving is off.
TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenIsReadAndKept) {
    {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("highestScore", 777);
        store->SetFloat("musicStatus", 0.5f);
    }
    const std::string bytes = ReadBytes(dbPath);
    const bool root = geteuid() == 0;
    auto lock = [&](bool on) {
        if (!root) return chmod(dbPath.c_str(), on ? 0444 : 0644) == 0;
        return std::system(("chattr " + std::string(on ? "+i " : "-i ") + dbPath + " 2>/dev/null").c_str()) ==
               0;
    };
    if (!lock(true)) GTEST_SKIP() << "cannot make the file unwritable here";
    auto store = SettingsStore::Open(dataDir);
    EXPECT_FALSE(store->Persistent());
    EXPECT_EQ(store->GetInt("highestScore"), 777);
    EXPECT_EQ(store->GetFloat("musicStatus"), 0.5f);
    store->SetInt("highestScore", 800); // this run only
    EXPECT_EQ(store->GetInt("highestScore"), 800);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("saving is off"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(dbPath), std::string::npos) << errors[0];
    store.reset();
    EXPECT_TRUE(lock(false));
    EXPECT_TRUE(DamagedFiles().empty());
    EXPECT_TRUE(HasBytes(dbPath, bytes));
    EXPECT_EQ(SettingsStore::Open(dataDir)->GetInt("highestScore"), 777);
}

// Copies of the game started together on a fresh data folder: every one of them gets a working store
// on the same file, none falls back to memory.
TEST_F(SettingsStoreTest, ProgramsCreatingOneFreshStoreAtOnceAllGetIt) {
    constexpr int kTrials = 10, kPrograms = 6;
    for (int trial = 0; trial < kTrials; ++trial) {
        fs::remove_all(dataDir);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < kPrograms; ++p) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(20); // all start when the pipe closes
                auto store = SettingsStore::Open(dataDir);
                if (!store->Persistent()) {
                    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
                    _exit(21);
                }
                store->SetInt("program" + std::to_string(p), p);
                _exit(0);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "trial " << trial << ": a program got no store (21) or failed, status " << status;
        }
        auto store = SettingsStore::Open(dataDir);
        for (int p = 0; p < kPrograms; ++p) EXPECT_EQ(store->GetInt("program" + std::to_string(p), -1), p);
        EXPECT_TRUE(DamagedFiles().empty());
        if (HasFailure()) break;
    }
}

TEST_F(SettingsStoreTest, SecondDamageTheSameSecondKeepsBothCopies) {
    fs::create_directories(dataDir);
    WriteBytes(dbPath, Garbage(4096, 6));
    SettingsStore::Open(dataDir).reset();
    WriteBytes(dbPath, Garbage(4096, 7));
    SettingsStore::Open(dataDir).reset();
    auto damaged = DamagedFiles();
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_TRUE(ReadBytes(damaged[0]) != ReadBytes(damaged[1]));
}

// What every memory-only fall back must give: one error line naming the folder, and a store that still
// answers with what the game set.
void ExpectMemoryOnly(SettingsStore& store, const std::vector<std::string>& errors,
                      const std::string& folder) {
    EXPECT_FALSE(store.Persistent());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(folder), std::string::npos) << errors[0];
    store.SetInt("coins", 3);
    store.Transaction([&] { store.SetString("name", "Quill"); });
    store.SetFloat("volume", 0.5f);
    store.DeleteKey("volume");
    EXPECT_EQ(store.GetInt("coins"), 3);
    EXPECT_EQ(store.GetString("name"), "Quill");
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_EQ(errors.size(), 1u) << "writes to a memory-only store must not log";
}

TEST_F(SettingsStoreTest, DataFolderThatCannotBeCreatedKeepsValuesInMemory) {
    WriteBytes(_root / "afile", "not a folder");
    const std::string folder = (_root / "afile" / "sub").string();
    auto store = SettingsStore::Open(folder);
    ExpectMemoryOnly(*store, errors, folder);
    EXPECT_EQ(ReadBytes(_root / "afile"), "not a folder");
}

// Root writes through chmod 0555, so as root the check runs in a child that gives up root first.
TEST_F(SettingsStoreTest, ReadOnlyDataFolderKeepsValuesInMemory) {
    {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("saved", 77);
    }
    ASSERT_EQ(chmod(_root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dataDir.c_str(), 0555), 0);
    const bool root = geteuid() == 0;
    int result = RunInChild([&]() -> int {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        auto store = SettingsStore::Open(dataDir);
        ExpectMemoryOnly(*store, errors, dataDir);
        // The saved values are still read, only nothing is written.
        if (store->GetInt("saved") != 77) {
            std::fprintf(stderr, "saved value not read: %d\n", store->GetInt("saved"));
            return 12;
        }
        return ::testing::Test::HasFailure() ? 11 : 0;
    });
    EXPECT_EQ(result, 0) << "10: cannot drop root, 11: memory-only checks failed, 12: saved value not read";
    chmod(dataDir.c_str(), 0755);
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(dataDir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.db"});
    EXPECT_EQ(SettingsStore::Open(dataDir)->GetInt("coins", -1), -1);
}

// When a write fails (here: the file may not grow, as on a full disk) the game still reads what it set, the
// failure is logged, and the store writes again once the disk has room.
TEST_F(SettingsStoreTest, FailedWriteKeepsTheValueInMemory) {
    int result = RunInChild([&]() -> int {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("before", 1);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit none = old;
        none.rlim_cur = 0;
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
        const std::string big(100000, 'b');
        store->SetString("big", big);
        store->Transaction([&] {
            store->SetInt("coins", 5);
            store->SetString("item", big);
        });
        if (store->GetString("big") != big || store->GetInt("coins") != 5 || store->GetString("item") != big)
            return 11;
        if (errors.empty()) return 12;
        for (auto& line : errors)
            if (line.find(dbPath) == std::string::npos) return 13;
        if (setrlimit(RLIMIT_FSIZE, &old) != 0) return 10;
        store->SetInt("after", 2);
        _exit(0); // no clean close: what reached the disk must be there already
    });
    ASSERT_EQ(result, 0) << "10: setrlimit, 11: values not kept in memory, 12: no error logged, "
                            "13: error without the file name";
    auto store = SettingsStore::Open(dataDir);
    ASSERT_TRUE(store->Persistent());
    EXPECT_EQ(store->GetInt("before"), 1);
    EXPECT_EQ(store->GetInt("after"), 2);
    EXPECT_FALSE(store->HasKey("big"));
    EXPECT_FALSE(store->HasKey("coins"));
    EXPECT_FALSE(store->HasKey("item"));
    EXPECT_TRUE(DamagedFiles().empty());
}

// A best this game set but could not save (the disk was full) still counts when a lower one is saved
// later: the file's older value must not win over it. Found by the store fuzzer.
TEST_F(SettingsStoreTest, RaisingNeverLowersAValueThatFailedToReachTheDisk) {
    int result = RunInChild([&]() -> int {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("best", 2);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{};
        getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
        store->SetInt("best", 7); // fails on disk, kept in memory
        if (errors.empty()) return 11;
        if (store->SetIntAtLeast("best", 3) != 7 || store->GetInt("best") != 7) return 12;
        return 0;
    });
    EXPECT_EQ(result, 0) << "10: setrlimit, 11: the write did not fail, 12: the unsaved best was lowered";
}

// The file layout other tools rely on, checked with a plain SQLite connection.
TEST_F(SettingsStoreTest, OnDiskLayoutIsPrefsTableInWalMode) {
    {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("an int", 3);
        store->SetFloat("a float", 3.0f);
        store->SetString("a string", "3");
    }
    ASSERT_TRUE(fs::exists(dbPath));
    RawDb raw(dbPath);
    EXPECT_EQ(raw.One("PRAGMA journal_mode"), "wal");
    // cid|name|type|notnull|dflt_value|pk
    EXPECT_EQ(raw.Rows("PRAGMA table_info(prefs)"),
              (std::vector<std::string>{"0|key|TEXT|1|NULL|1", "1|value||0|NULL|0"}));
    EXPECT_EQ(raw.One("SELECT typeof(value) || '|' || value FROM prefs WHERE key = ?1", "an int"),
              "integer|3");
    EXPECT_EQ(raw.One("SELECT typeof(value) || '|' || value FROM prefs WHERE key = ?1", "a float"),
              "real|3.0");
    EXPECT_EQ(raw.One("SELECT typeof(value) || '|' || value FROM prefs WHERE key = ?1", "a string"),
              "text|3");
    EXPECT_EQ(raw.One("SELECT count(*) FROM prefs"), "3");
}

} // namespace
