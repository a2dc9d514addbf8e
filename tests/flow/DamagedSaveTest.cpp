// Saved values of the wrong type or out of range, found when the game starts: each is set aside on
// disk, said once in one line, and the default is used until the game next changes the key.
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "flow/GameData.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/compat/CharConv.h"
#include "platform/store/SettingsStore.h"
#include "support/GameFixture.h"

namespace {

// Plants bad values in the game's settings database, runs PlayerPrefManager::CheckSavedValues and
// compares three views of the result: the logged warnings, what the game's getters return, and the
// rows left in prefs and prefs_damaged. The fixture reaches the file through a separate SQLite
// connection, so it sees what is really on disk. Each test calls Reset first, then inserts its
// rows, then runs the check; the order matters because Reset empties both tables and the captured
// log.
class DamagedSaveTest : public GameFixture {
  protected:
    // Runs SQL on the game's file through a connection of its own, as another tool would.
    std::string Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        // Returned for statements that yield no row, such as DELETE or INSERT; a row holding SQL
        // NULL gives "NULL" instead.
        std::string out = "<no row>";
        // Without SQLITE_OPEN_CREATE a missing file is not made anew; the prepare below then fails
        // and so does the test.
        sqlite3_open_v2((dataDir + "/settings.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // Prepare compiles only the first statement in the string, so each call carries one.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        } else {
            // The first column of the first row is copied into out before stepping on, because the
            // next step invalidates SQLite's text pointer. The remaining rows are stepped through
            // so that the statement runs to its end.
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                out = text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
        }
        // After a failed prepare stmt is still null, and finalizing null does nothing.
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        return out;
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const auto& line : logLines)
            if (line.rfind("settings: ", 0) == 0) out.push_back(line);
        return out;
    }
    void Reset() {
        Sql("DELETE FROM prefs");
        // Created here if absent, since the DELETE that follows would fail to prepare without the
        // table.
        Sql("CREATE TABLE IF NOT EXISTS prefs_damaged(key TEXT NOT NULL, value, found_at TEXT NOT NULL, "
            "reason TEXT NOT NULL)");
        Sql("DELETE FROM prefs_damaged");
        logLines.clear();
    }
};

TEST_F(DamagedSaveTest, EachDamagedValueIsSetAsideAndSaidOnce) {
    struct Case {
        const char* name;
        const char* rows; // VALUES of prefs rows the file holds
        const char* key;  // the damaged key
        const char* says; // in the one line: what it held
        const char* usedInstead;
        // A function, so the value is read after the check has run and not when the table is
        // built.
        std::function<std::string()> reads; // what the game reads afterwards
        const char* readsExpected;
    };
    auto diamonds = [] { return std::to_string(PlayerPrefManager::collectedDiamond()); };
    auto best = [] { return std::to_string(PlayerPrefManager::highestScore()); };
    auto sound = [] { return eng::compat::ShortestText(PlayerPrefManager::soundStatus()); };
    auto music = [] { return eng::compat::ShortestText(PlayerPrefManager::musicStatus()); };
    // Gives the owned skins in ascending order, then the count: entries 3 and 1 read as "13/2"
    // whatever order they were stored in.
    auto skins = [] {
        std::string owned;
        for (int skin = 1; skin <= 4; ++skin)
            if (PlayerPrefManager::IsSnakeOwned(skin)) owned += std::to_string(skin);
        return owned + "/" + std::to_string(PlayerPrefManager::boughtSnakeIndex());
    };
    // 4294967296 is 2^32, whose low 32 bits are zero: a plain narrowing to int would also read 0,
    // so the warning and the moved row are what prove it was caught.
    const Case cases[] = {
        {"balance as text", "('diamond', 'abc')", "diamond", "the text 'abc'", "0 is used", diamonds, "0"},
        {"balance as real", "('diamond', 12.5)", "diamond", "the real number 12.5", "0 is used", diamonds,
         "0"},
        {"balance NULL", "('diamond', NULL)", "diamond", "held NULL", "0 is used", diamonds, "0"},
        {"balance as blob", "('diamond', x'00ff')", "diamond", "a blob of 2 bytes", "0 is used", diamonds,
         "0"},
        {"balance past int", "('diamond', 4294967296)", "diamond", "the integer 4294967296", "0 is used",
         diamonds, "0"},
        {"negative balance", "('diamond', -5)", "diamond", "the integer -5", "0 is used", diamonds, "0"},
        {"negative best", "('highestScore', -1)", "highestScore", "the integer -1", "0 is used", best, "0"},
        {"loud effects", "('soundStatus', 3.0)", "soundStatus", "the real number 3", "1 is used", sound, "1"},
        {"effects as text", "('soundStatus', 'on')", "soundStatus", "the text 'on'", "1 is used", sound, "1"},
        {"negative music", "('musicStatus', -0.5)", "musicStatus", "the real number -0.5", "1 is used", music,
         "1"},
        {"huge skin count", "('boughtSnakeIndex', 1099511627776), ('boughtSnake0', 3), ('boughtSnake1', 1)",
         "boughtSnakeIndex", "the integer 1099511627776", "2 (the entries stored) is used", skins, "13/2"},
        {"skin entry as text", "('boughtSnakeIndex', 2), ('boughtSnake0', 'x'), ('boughtSnake1', 4)",
         "boughtSnake0", "the text 'x'", "0 (no skin) is used", skins, "4/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Sql(std::string("INSERT INTO prefs VALUES ") + c.rows);
        PlayerPrefManager::CheckSavedValues();
        const auto lines = Warnings();
        // ASSERT, because lines[0] is read next. In the message, a list that is neither empty nor
        // of size one has a lines[1].
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no line" : lines[1]) << " of " << lines.size();
        const std::string& line = lines[0];
        EXPECT_NE(line.find(std::string("key '") + c.key + "'"), std::string::npos) << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_NE(line.find(c.usedInstead), std::string::npos) << line;
        EXPECT_NE(line.find("prefs_damaged"), std::string::npos) << line;
        EXPECT_EQ(c.reads(), c.readsExpected);
        // The bad value is kept on disk, out of the game's way; nothing is written in its place.
        EXPECT_EQ(Sql(std::string("SELECT count(*) FROM prefs_damaged WHERE key = '") + c.key + "'"), "1");
        EXPECT_EQ(Sql(std::string("SELECT count(*) FROM prefs WHERE key = '") + c.key + "'"), "0");
        PlayerPrefManager::CheckSavedValues();
        // The log was not cleared after the first check, so a count still at one means the second
        // added nothing.
        EXPECT_EQ(Warnings().size(), 1u) << "said once";
    }
}

TEST_F(DamagedSaveTest, ValuesInRangeAreLeftAlone) {
    Reset();
    // Values at the edges of what is accepted: the largest int, a best score of 0, and levels of 0
    // and 1. isRated and PushId may be negative, unlike the balance.
    Sql("INSERT INTO prefs VALUES ('diamond', 2147483647), ('highestScore', 0), ('notification', 2), "
        "('isRated', -4), ('soundStatus', 0.0), ('musicStatus', 1.0), ('boughtSnakeIndex', 1), "
        "('boughtSnake0', 2), ('PushId', -9), ('currentSnake', 2)");
    PlayerPrefManager::CheckSavedValues();
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
    EXPECT_EQ(Sql("SELECT count(*) FROM prefs"), "10");
    EXPECT_FALSE(PlayerPrefManager::notification()) << "2 is a flag that reads off, not damage";
}

TEST_F(DamagedSaveTest, TheDefaultIsWrittenOnlyWhenTheGameNextChangesTheKey) {
    Reset();
    Sql("INSERT INTO prefs VALUES ('diamond', 'abc'), ('musicStatus', 'loud')");
    PlayerPrefManager::CheckSavedValues();
    EXPECT_EQ(Sql("SELECT count(*) FROM prefs"), "0");
    // Writes the diamond key alone: musicStatus still has no row, and the old text stays in
    // prefs_damaged.
    GameData::instance->DiamondChange(15);
    EXPECT_EQ(Sql("SELECT value FROM prefs WHERE key = 'diamond'"), "15");
    EXPECT_EQ(Sql("SELECT count(*) FROM prefs WHERE key = 'musicStatus'"), "0");
    EXPECT_EQ(Sql("SELECT value FROM prefs_damaged WHERE key = 'diamond'"), "abc");
}

TEST_F(DamagedSaveTest, ManyDamagedEntriesAreSaidInTwentyLinesAndACount) {
    Reset();
    // The count of 30 is itself valid; only the 30 entries are damaged.
    std::string rows = "('boughtSnakeIndex', 30)";
    for (int i = 0; i < 30; ++i) rows += ", ('boughtSnake" + std::to_string(i) + "', 'bad')";
    Sql("INSERT INTO prefs VALUES " + rows);
    PlayerPrefManager::CheckSavedValues();
    const auto lines = Warnings();
    ASSERT_EQ(lines.size(), size_t(PlayerPrefManager::kMaxDamageLines) + 1);
    EXPECT_NE(lines.back().find("\u2026 and 10 more"), std::string::npos) << lines.back();
    // The limit is on log lines only: 20 entries are named and 30 - 20 = 10 are summed up, yet all
    // 30 are set aside.
    EXPECT_EQ(Sql("SELECT count(*) FROM prefs_damaged"), "30");
}

} // namespace
