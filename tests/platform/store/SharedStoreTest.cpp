// The settings file shared by several programs (copies of the game on one folder), files that are no
// store at all, and a file that cannot be written: on the real store and real SQLite in a temporary
// folder.
#include "platform/store/SettingsStore.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using eng::Log;
using eng::LogLevel;
using eng::SettingsStore;

namespace {

// Each test gets a temporary folder of its own, and log lines above Info are collected in lines
// instead of being printed, so a test can demand silence or count what was said. Stores are opened
// on dataDir, two in one process or one in each forked child, and the result is checked from
// outside through Sql and Damaged. A child works on a copy of the fixture's memory: it answers
// through its exit code, and the parent sees nothing else of it but what it left on disk.
class SharedStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so the pattern
        // has to be a writable string, and root may take it only after the call.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/shared-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        dataDir = (root / "data").string();
        dbPath = dataDir + "/settings.db";
        // The data folder lies one level below root, so a test can delete and remake it while
        // TearDown still has one folder to remove.
        fs::create_directories(dataDir);
        Log::SetStderrEnabled(false);
        Log::SetListener([this](LogLevel level, const std::string& line) {
            if (level != LogLevel::Info) lines.push_back(line);
        });
    }
    void TearDown() override {
        // The listener holds this, so it has to go before the fixture does.
        Log::SetListener({});
        Log::SetStderrEnabled(true);
        // With an error_code a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A plain SQLite statement on the file, as a tool would run it; the first column of the first row.
    std::string Sql(const std::string& sql) const {
        // Opened without SQLITE_OPEN_CREATE: on a missing file the check gives "<no row>" instead
        // of creating the database it is looking for.
        sqlite3* db = nullptr;
        std::string out = "<no row>";
        if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                int rc = sqlite3_step(stmt);
                if (rc == SQLITE_ROW) {
                    // The text belongs to the statement and is gone after the next step, so it is
                    // copied before the remaining rows are run through.
                    const unsigned char* text = sqlite3_column_text(stmt, 0);
                    out = text ? reinterpret_cast<const char*>(text) : "NULL";
                }
                while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
            } else {
                out = std::string("<error: ") + sqlite3_errmsg(db) + ">";
            }
            // Runs after a failed prepare too, where stmt is null and finalize does nothing.
            // SQLite wants the handle closed even when the open failed, hence the close outside
            // the if.
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(db);
        return out;
    }

    // Counts the databases set aside, not the files: one kept with its -wal and -shm companions is
    // still 1. The rfind from position 0 is a "starts with" test.
    size_t Damaged() const {
        size_t n = 0;
        for (auto& entry : fs::directory_iterator(dataDir))
            n += entry.path().filename().string().rfind("settings.db.damaged-", 0) == 0 &&
                 entry.path().string().find("-wal") == std::string::npos &&
                 entry.path().string().find("-shm") == std::string::npos;
        return n;
    }

    fs::path root;
    std::string dataDir, dbPath;
    std::vector<std::string> lines; // warnings and errors
};

// Runs body in a forked child, killed after seconds if it has not ended; gives its exit code, or -1
// when it hung.
int InChild(const std::function<int()>& body, unsigned seconds = 10) {
    pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        // Nothing here catches SIGALRM, so it ends the child even while it is blocked in a system
        // call.
        alarm(seconds);
        // _exit leaves at once: the child neither runs the remaining tests nor flushes output
        // buffers copied from the parent.
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -2;
    // The helper's own results are negative (-1 hung, -2 no fork or wait, -3 ended by another
    // signal), so they cannot be mixed up with an exit code, which is 0 to 255.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a caller opens it. Empty bytes still create the file, with length zero.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(SharedStoreTest, EachProgramSeesWhatTheOtherCommittedAndAddsToIt) {
    auto a = SettingsStore::Open(dataDir);
    auto b = SettingsStore::Open(dataDir); // opened before a writes anything
    a->SetInt("diamond", 100);
    EXPECT_EQ(b->GetInt("diamond"), 100) << "b must see a's commit before it shows the balance";
    struct Step {
        SettingsStore* store;
        int delta, after;
    };
    // The stores take turns, so each sum has to start from the other's commit: 100, 105, 75, 82,
    // 100. Had b added to the 100 it read earlier, its first step would give 70, not 75.
    const Step steps[] = {{a.get(), 5, 105}, {b.get(), -30, 75}, {a.get(), 7, 82}, {b.get(), 18, 100}};
    for (const Step& s : steps) EXPECT_EQ(s.store->AddInt("diamond", s.delta), s.after);
    EXPECT_EQ(a->GetInt("diamond"), 100);
    EXPECT_EQ(b->GetInt("diamond"), 100);
    b->DeleteKey("diamond");
    EXPECT_FALSE(a->HasKey("diamond")) << "a delete is a commit like any other";
    // The key is gone, so the count starts from 0: 0 + 3 = 3, then 3 - 50 is held at 0 and 0 + 50
    // at 10.
    EXPECT_EQ(a->AddInt("diamond", 3, 0, 0, 10), 3);
    EXPECT_EQ(a->AddInt("diamond", -50, 0, 0, 10), 0) << "kept within the bounds";
    EXPECT_EQ(a->AddInt("diamond", 50, 0, 0, 10), 10);
    b.reset();
    a.reset();
    EXPECT_EQ(Sql("SELECT value FROM prefs WHERE key = 'diamond'"), "10");
    // The message after << is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// Under a host's frames the store looks a few times a second; a transaction always looks.
TEST_F(SharedStoreTest, FramesLookAtTheFileAfterATenthOfASecond) {
    auto a = SettingsStore::Open(dataDir);
    auto b = SettingsStore::Open(dataDir);
    a->SetInt("diamond", 100);
    a->NextFrame(0);
    EXPECT_EQ(a->GetInt("diamond"), 100);
    b->SetInt("diamond", 200);
    // Less than the look interval has passed, so the 201 below must come from the transaction's
    // own look and not from the frame's.
    a->NextFrame(0.05);
    EXPECT_EQ(a->AddInt("diamond", 1), 201) << "a transaction adds to what is on disk";
    b->SetInt("diamond", 300);
    // A full interval on top of the 0.05 of the last call, so a look is due wherever in between
    // the previous one fell.
    a->NextFrame(0.05 + SettingsStore::kLookSeconds);
    EXPECT_EQ(a->GetInt("diamond"), 300);
}

TEST_F(SharedStoreTest, EntriesListWhatAnotherProgramAddedMeanwhile) {
    auto a = SettingsStore::Open(dataDir);
    auto b = SettingsStore::Open(dataDir);
    for (int i = 0; i < 50; ++i) a->SetInt("a" + std::to_string(i), i);
    b->Transaction([&] {
        for (int i = 0; i < 50; ++i) b->SetInt("b" + std::to_string(i), i);
    });
    const auto entries = a->Entries();
    ASSERT_EQ(entries.size(), 100u);
    // Keys are ordered as text, so "b9" comes after "b10" to "b49" and after every "a" key.
    EXPECT_EQ(entries.back().key, "b9");
}

// A transaction reads, checks and writes on the file as it is when it starts: what another program
// committed just before counts.
TEST_F(SharedStoreTest, ATransactionChecksWhatIsOnDisk) {
    auto a = SettingsStore::Open(dataDir);
    auto b = SettingsStore::Open(dataDir);
    a->SetInt("diamond", 300);
    (void)b->GetInt("diamond");
    a->SetInt("diamond", 100); // b's last read said 300
    bool spent = false;
    b->Transaction([&] {
        // On disk there are 100, so the body leaves before writing. With the remembered 300 it
        // would have gone on and stored 50 over a's value.
        if (b->GetInt("diamond") < 250) return;
        b->SetInt("diamond", b->GetInt("diamond") - 250);
        spent = true;
    });
    EXPECT_FALSE(spent);
    EXPECT_EQ(a->GetInt("diamond"), 100);
}

TEST_F(SharedStoreTest, ProgramsAddingAtOnceLoseNoAmount) {
    constexpr int kPrograms = 4, kAdds = 60;
    // The store is a temporary and closes at the end of the statement: an open SQLite connection
    // must not be carried across a fork.
    SettingsStore::Open(dataDir)->SetInt("diamond", 1000);
    // The pipe is a starting gate. Nothing is written to it; the children wait in read until its
    // last write end closes.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child has inherited a write end. Kept open, it would hold back its own read and
            // that of its siblings.
            close(go[1]);
            char byte;
            if (read(go[0], &byte, 1) != 0) _exit(20);
            auto store = SettingsStore::Open(dataDir);
            for (int i = 0; i < kAdds; ++i) store->AddInt("diamond", p % 2 ? 3 : -1);
            // 21 tells an add that the store itself counted as failed from one that was
            // overwritten, which shows only in the final sum.
            _exit(store->FailedWrites() == 0 ? 0 : 21);
        }
        children.push_back(pid);
    }
    close(go[0]);
    // Closing the parent's write end, the last one left once the children have closed theirs, lets
    // them all start together.
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Two programs add 3 and two take 1, 60 times each: 1000 + 60 * 2 * 2 = 1240.
    EXPECT_EQ(Sql("SELECT value FROM prefs WHERE key = 'diamond'"),
              std::to_string(1000 + kAdds * (kPrograms / 2) * (3 - 1)));
}

// Anything at the file's name that is not a healthy store: one line naming the file, nothing hangs, and
// what the player had is still on disk.
TEST_F(SharedStoreTest, AFileThatIsNoStoreIsSaidInOneLine) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
        bool persistent;     // a fresh store replaces it
        bool movedAside;     // the old file is kept beside, renamed
        const char* remains; // what stays at the name: "fifo", "dir", "socket", "link", or "" (a store)
    };
    // Two outcomes are expected: a regular file without a store in it is moved aside and replaced,
    // anything else stays where it is and the store keeps its values in memory only.
    const Case cases[] = {
        {"zero-length file", [&] { WriteBytes(dbPath, ""); }, "is damaged (file is empty", true, true, ""},
        {"database with no tables",
         [&] {
             sqlite3* db = nullptr;
             sqlite3_open(dbPath.c_str(), &db);
             // Opening alone leaves the file empty, which would be the case above again.
             sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr); // writes the header
             sqlite3_close(db);
         },
         "is damaged (the database holds no tables", true, true, ""},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(dbPath.c_str(), 0600), 0); }, "is a FIFO, expected a database file",
         false, false, "fifo"},
        {"folder", [&] { fs::create_directory(dbPath); }, "is a folder", false, false, "dir"},
        {"socket",
         [&] {
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             // sun_path is a short fixed array. A long temporary path stops here instead of being
             // bound under a cut-off name.
             ASSERT_LT(dbPath.size(), sizeof addr.sun_path);
             std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dbPath.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             // Closing the descriptor does not remove the name bind created, so the socket stays
             // in the folder for the store to find.
             close(fd);
         },
         "is a socket", false, false, "socket"},
        {"link to a device", [&] { fs::create_symlink("/dev/zero", dbPath); }, "is a device", false, false,
         "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so Damaged counts only what this case set aside.
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        lines.clear();
        c.make();
        // Opening a FIFO can block until someone opens its other end, and /dev/zero has no end to
        // read to. In a child such a hang becomes -1 instead of stopping the test run.
        const int code = InChild([&] {
            auto store = SettingsStore::Open(dataDir);
            if (store->Persistent() != c.persistent) return 10;
            store->SetInt("after", 1);
            if (store->GetInt("after") != 1) return 11;
            if (lines.size() != 1) return 12;
            if (lines[0].find(dbPath) == std::string::npos || lines[0].find(c.says) == std::string::npos)
                return 13;
            return 0;
        });
        EXPECT_EQ(code, 0) << "-1: hung, 10: persistent or not, 11: value lost, 12: not one line, 13: the "
                              "line does not name the file and the fault";
        EXPECT_EQ(Damaged(), c.movedAside ? 1u : 0u);
        const std::string remains = c.remains;
        // symlink_status does not follow the link; status would report the device behind it.
        const fs::file_status st = fs::symlink_status(dbPath);
        if (remains.empty()) {
            EXPECT_EQ(Sql("SELECT value FROM prefs WHERE key = 'after'"), "1");
        } else {
            const bool same = remains == "fifo"     ? fs::is_fifo(st)
                              : remains == "dir"    ? fs::is_directory(st)
                              : remains == "socket" ? fs::is_socket(st)
                                                    : fs::is_symlink(st);
            EXPECT_TRUE(same) << "the " << remains << " was not left as it was";
        }
    }
}

TEST_F(SharedStoreTest, ADamagedValueIsSetAsideWithItsTypeAndTime) {
    {
        // This store creates the tables and closes at the end of the block, before the plain SQL
        // below adds rows to them.
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("keep", 1);
    }
    Sql("INSERT INTO prefs VALUES('diamond', 'abc'), ('blob', x'0102'), ('big', 1099511627776), "
        "('nothing', NULL), ('half', 0.5)");
    auto store = SettingsStore::Open(dataDir);
    // TypeOf gives 'n' for the blob and for NULL alike; the description and the SQL type tell them
    // apart. The big number is 2 to the power 40, more than 32 bits hold.
    const struct {
        const char* key;
        char type;
        const char* described;
        const char* sqlType;
    } cases[] = {{"diamond", 's', "the text 'abc'", "text"},
                 {"blob", 'n', "a blob of 2 bytes", "blob"},
                 {"big", 'i', "the integer 1099511627776", "integer"},
                 {"nothing", 'n', "NULL", "null"},
                 {"half", 'f', "the real number 0.5", "real"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->TypeOf(c.key), c.type);
        EXPECT_EQ(store->Describe(c.key), c.described);
        EXPECT_TRUE(store->SetAside(c.key, "bad"));
        EXPECT_FALSE(store->HasKey(c.key));
        // 0 means no such key, unlike the 'n' of a key that holds NULL.
        EXPECT_EQ(store->TypeOf(c.key), 0);
        EXPECT_FALSE(store->SetAside(c.key, "bad")) << "nothing left to move";
        const std::string where = std::string(" FROM prefs_damaged WHERE key = '") + c.key + "'";
        EXPECT_EQ(Sql("SELECT typeof(value)" + where), c.sqlType);
        EXPECT_EQ(Sql("SELECT reason" + where), "bad");
        EXPECT_EQ(Sql("SELECT found_at > '2000'" + where), "1");
        EXPECT_EQ(Sql(std::string("SELECT count(*) FROM prefs WHERE key = '") + c.key + "'"), "0");
    }
    EXPECT_EQ(store->GetInt64("keep"), 1);
    EXPECT_EQ(store->GetInt64("big"), std::nullopt);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// A disk that is full when the game starts, and one that fills during a session.
TEST_F(SharedStoreTest, AFullDiskHidesNoSaveAndIsSaidOncePerKey) {
    {
        auto store = SettingsStore::Open(dataDir);
        store->SetInt("diamond", 77);
        store->SetInt("highestScore", 300);
    }
    const int code = InChild([&] {
        // A file size limit of 0 plays the full disk. By default the signal it raises would end
        // the child; ignored, it lets the write fail with an error the store can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{};
        // Read first so that only the soft limit changes and the hard one is passed back as it
        // was.
        getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
        // Opened under the limit, so the store has to read old values while it can write nothing.
        auto store = SettingsStore::Open(dataDir);
        if (store->GetInt("diamond") != 77 || store->GetInt("highestScore") != 300) {
            for (auto& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
            return 11;
        }
        if (lines.size() != 1 || lines[0].find("saving is off") == std::string::npos) return 12;
        if (!store->SavingOff()) return 13;
        return 0;
    });
    EXPECT_EQ(code, 0) << "10: setrlimit, 11: the saved values were hidden, 12: not one line saying saving "
                          "is off, 13: SavingOff false";

    lines.clear();
    const int during = InChild([&] {
        // Opened before the limit this time, so it starts normally and only the later writes fail.
        auto store = SettingsStore::Open(dataDir);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{};
        getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
        const std::string big(100000, 'b');
        // 50 rounds of two writes, one plain and one in a transaction, make 100 failures on 2
        // keys. The number at the end makes each round a new value.
        for (int i = 0; i < 50; ++i) {
            store->SetString("big", big + std::to_string(i));
            store->Transaction([&] { store->SetString("item", big + std::to_string(i)); });
        }
        if (store->GetString("big") != big + "49") return 11;
        if (store->FailedWrites() != 100) return 12;
        if (lines.size() != 2) return 13;
        // Closing adds the third line, the total, so the store has to go while the child can still
        // count lines.
        store.reset();
        if (lines.size() != 3 || lines[2].find("100 writes of 2 keys") == std::string::npos) return 14;
        return 0;
    });
    EXPECT_EQ(during, 0) << "10: setrlimit, 11: value not kept in memory, 12: failures not counted, 13: not "
                            "one line per key, 14: no count when the store went";
    EXPECT_EQ(Sql("SELECT value FROM prefs WHERE key = 'diamond'"), "77");
}

} // namespace
