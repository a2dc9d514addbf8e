/*
 * Keeps channels and reminders as rows of two SQLite tables and shows the reminders whose time has
 * come. SendNotification and CancelNotification change the rows; Tick compares the clock with the
 * cached _nextDue and calls ShowDue, which marks each due row, then hands its texts to the banner
 * and to notify-send. Code that changes pending rows sets _nextDue back to 0, which makes the next
 * Tick ask the table again. When the tables are unusable, registering, scheduling and ticking do
 * nothing, and a cancel is noted in memory only.
 */
#include "platform/notify/DesktopNotifications.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"
#include "platform/store/Sql.h"

// Passed on to the child in Daemon, which gives notify-send the game's own environment.
extern char** environ;

namespace eng {
namespace {

// Safe to run at every start, since existing tables are kept. AUTOINCREMENT is what stops SQLite
// from giving out a deleted row's id again; a plain integer key could reuse the highest one.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS notify_channels("
    "id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, importance INTEGER NOT NULL,"
    " description TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS notify_pending("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, channel TEXT NOT NULL, title TEXT NOT NULL,"
    " body TEXT NOT NULL, small_icon TEXT NOT NULL, large_icon TEXT NOT NULL,"
    " fire_utc INTEGER NOT NULL, shown INTEGER NOT NULL DEFAULT 0);";

// Returns the first executable match in PATH order, or an empty string when PATH is unset or no
// directory has the program. The full path is needed because posix_spawn, unlike posix_spawnp,
// does not search PATH itself.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir;
        candidate += '/';
        candidate += program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

} // namespace

// Settles once whether reminders can be kept; the other methods rely on _tablesReady instead of
// checking again. CREATE TABLE IF NOT EXISTS also succeeds on a table with other columns, so the
// two LIMIT 0 queries name each needed column: preparing them fails if one is absent, and no row
// is read.
DesktopNotifications::DesktopNotifications(sqlite3* db, DesktopScreens& screens, bool useDaemon)
    : _db(db), _screens(screens), _useDaemon(useDaemon) {
    if (!_db) {
        _ownDb = sqlite3_open(":memory:", &_db) == SQLITE_OK;
        // A null _db with _ownDb false also tells the destructor that there is nothing to close.
        if (!_ownDb) _db = nullptr;
    }
    // Tables that another tool changed are left alone: no reminder is kept, the file stays.
    _tablesReady =
        sql::Exec(_db, kSchema) &&
        sql::Statement(_db, "SELECT id, name, importance, description FROM notify_channels LIMIT 0").Ok() &&
        sql::Statement(_db, "SELECT id, channel, title, body, small_icon, large_icon, fire_utc, shown"
                            " FROM notify_pending LIMIT 0")
            .Ok();
    if (!_tablesReady)
        Log::Error("notifications: cannot keep reminders in " +
                   std::string(_db ? sqlite3_db_filename(_db, "main") : "memory") + " (" + sql::Error(_db) +
                   "; expected tables notify_channels and notify_pending); no reminder will be kept");
    // Looked up once. Without useDaemon the path stays empty, which is how Daemon knows to do
    // nothing.
    if (_useDaemon) _daemonPath = FindOnPath("notify-send");
}

DesktopNotifications::~DesktopNotifications() {
    // A connection passed in belongs to the caller and must stay open; only the in-memory one
    // opened here is closed.
    if (_ownDb) sqlite3_close_v2(_db);
}

std::chrono::system_clock::time_point DesktopNotifications::Now() const { return WallClock::Now(); }

// The channel id is the primary key, so a second registration replaces the first row instead of
// failing.
void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
    if (!_tablesReady) return;
    sql::Statement put(_db, "INSERT OR REPLACE INTO notify_channels(id, name, importance, description)"
                            " VALUES(?1, ?2, ?3, ?4)");
    if (!put.Bind(1, channel.id)
             .Bind(2, channel.name)
             .Bind(3, int64_t(channel.importance))
             .Bind(4, channel.description)
             .Run())
        Log::Error("notifications: cannot register channel " + channel.id + ": " + sql::Error(_db));
}

int DesktopNotifications::SendNotification(const Notification& n, const std::string& channelId) {
    if (!_tablesReady) return 0;
    // Whole seconds, the unit Tick compares in: a fire time 12.9 s after the epoch is stored as
    // 12.
    const int64_t fire =
        std::chrono::duration_cast<std::chrono::seconds>(n.fireTime.time_since_epoch()).count();
    sql::Statement put(_db,
                       "INSERT INTO notify_pending(channel, title, body, small_icon, large_icon, fire_utc)"
                       " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    if (!put.Bind(1, channelId)
             .Bind(2, n.title)
             .Bind(3, n.text)
             .Bind(4, n.smallIcon)
             .Bind(5, n.largeIcon)
             .Bind(6, fire)
             .Run()) {
        Log::Error("notifications: cannot schedule '" + n.title + "': " + sql::Error(_db));
        return 0;
    }
    const int64_t id = sqlite3_last_insert_rowid(_db);
    // The new row may be due before the cached one, so the cache is dropped.
    _nextDue = 0;
    return id > 0 && id <= INT_MAX ? int(id) : 0;
}

// The request is noted before the table check, so CancelRequests lists it even when nothing can be
// deleted. Shown rows are deleted as well as pending ones.
void DesktopNotifications::CancelNotification(int id) {
    _cancelRequests.push_back(id);
    if (!_tablesReady) return;
    sql::Statement drop(_db, "DELETE FROM notify_pending WHERE id = ?1");
    if (!drop.Bind(1, int64_t(id)).Run())
        Log::Error("notifications: cannot cancel " + std::to_string(id) + ": " + sql::Error(_db));
    // The deleted row may have been the earliest; the next Tick finds the new one.
    _nextDue = 0;
}

std::vector<DesktopNotifications::Pending> DesktopNotifications::All() const {
    std::vector<Pending> out;
    sql::Statement all(_db,
                       "SELECT id, channel, title, body, fire_utc, shown FROM notify_pending ORDER BY id");
    while (all.Step() == SQLITE_ROW)
        out.push_back({int(all.Int(0)), all.Text(1), all.Text(2), all.Text(3), all.Int(4), all.Int(5) != 0});
    return out;
}

std::vector<NotificationChannel> DesktopNotifications::Channels() const {
    std::vector<NotificationChannel> out;
    sql::Statement all(_db, "SELECT id, name, importance, description FROM notify_channels ORDER BY id");
    while (all.Step() == SQLITE_ROW)
        out.push_back({all.Text(0), all.Text(1), NotificationImportance(all.Int(2)), all.Text(3)});
    return out;
}

// Cheap enough for each frame: the table is queried only while _nextDue is unknown. With reminders
// at 100 and 200 and the clock at 150, ShowDue shows the first and clears the cache, and the next
// Tick caches 200 and waits.
void DesktopNotifications::Tick() {
    if (!_tablesReady) return;
    const int64_t now = WallClock::NowUtcSeconds();
    if (_nextDue == 0) {
        sql::Statement next(_db, "SELECT MIN(fire_utc) FROM notify_pending WHERE shown = 0");
        // MIN over no rows still yields one row, holding NULL, hence the Null check.
        _nextDue = next.Step() == SQLITE_ROW && !next.Null(0) ? next.Int(0) : 0;
        // With nothing pending, the far-off value keeps later frames from repeating the query
        // until a send or cancel resets it.
        if (_nextDue == 0) _nextDue = INT64_MAX;
    }
    if (now >= _nextDue) ShowDue();
}

void DesktopNotifications::ShowDue() {
    const int64_t now = WallClock::NowUtcSeconds();
    // The due rows are copied out first, so the reading statement is gone before the loop updates
    // the same table.
    std::vector<Pending> due;
    {
        sql::Statement find(_db, "SELECT id, channel, title, body, fire_utc FROM notify_pending"
                                 " WHERE shown = 0 AND fire_utc <= ?1 ORDER BY fire_utc, id");
        find.Bind(1, now);
        while (find.Step() == SQLITE_ROW)
            due.push_back({int(find.Int(0)), find.Text(1), find.Text(2), find.Text(3), find.Int(4), false});
    }
    for (const Pending& p : due) {
        // Marked before it is shown: a crash while showing must not show it at every start.
        sql::Statement mark(_db, "UPDATE notify_pending SET shown = 1 WHERE id = ?1");
        if (!mark.Bind(1, int64_t(p.id)).Run()) {
            Log::Error("notifications: cannot mark " + std::to_string(p.id) +
                       " as shown: " + sql::Error(_db));
            // The row is still unshown, so it is skipped here and tried again by the next Tick.
            continue;
        }
        ++_shownCount;
        _screens.ShowBanner(p.title, p.text);
        Daemon(p.title, p.text);
    }
    _nextDue = 0;
}

void DesktopNotifications::Daemon(const std::string& title, const std::string& text) {
    if (_daemonPath.empty()) return;
    // No shell: the texts go to the daemon as plain arguments.
    std::string app = "--app-name=Quillaby";
    // posix_spawn takes pointers to non-const char but does not write through them, so the casts
    // are sound. The list must end with a null pointer.
    char* argv[] = {_daemonPath.data(), app.data(), const_cast<char*>(title.c_str()),
                    const_cast<char*>(text.c_str()), nullptr};
    pid_t pid = 0;
    // Failure comes back as a non-zero return value, not through errno. The banner has been shown
    // by then, so a warning is enough.
    if (posix_spawn(&pid, _daemonPath.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("notifications: cannot start " + _daemonPath + "; shown in the game only");
        return;
    }
    // notify-send returns at once; waiting keeps no zombie behind.
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace eng
