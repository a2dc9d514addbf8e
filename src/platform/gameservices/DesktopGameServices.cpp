/*
 * Keeps players and their best scores in two SQLite tables and serves sign-in, score reports and
 * the leaderboard screen from them. Results are queued with Later and delivered by Tick, so a
 * callback does not run inside the request that caused it. A non-zero _playerId means signed in:
 * SignInAs sets it and SignOut clears it. Interactive requests wait in _waitingForPage until the
 * page closes with a choice or a cancel, and Answer then settles them together.
 */
#include "platform/gameservices/DesktopGameServices.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"
#include "platform/store/Sql.h"

namespace eng {
namespace {

// The upserts further down depend on these keys: the unique name gives one row per profile, and
// the (leaderboard, player) key gives one score per player on each board.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS game_players("
                                "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                                " remembered INTEGER NOT NULL DEFAULT 0, last_used_utc INTEGER NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS game_scores("
                                "leaderboard TEXT NOT NULL, player INTEGER NOT NULL, score INTEGER NOT NULL,"
                                " time_utc INTEGER NOT NULL, PRIMARY KEY(leaderboard, player));";

// Offered on the sign-in page after the profiles that exist already.
const char* const kSuggestedNames[] = {"Player", "Quill", "Fern",  "Pebble",
                                       "Comet",  "Maple", "Otter", "Juniper"};

} // namespace

DesktopGameServices::DesktopGameServices(sqlite3* db, DesktopScreens& screens, bool showScreens_)
    : showScreens(showScreens_), _db(db), _screens(screens) {
    // Without a database from the caller, a private in-memory one is used, and its contents last
    // only as long as this object. _ownDb makes the destructor close that one and leave a caller's
    // handle open.
    if (!_db) {
        _ownDb = sqlite3_open(":memory:", &_db) == SQLITE_OK;
        if (!_ownDb) _db = nullptr;
    }
    // Tables that another tool changed are left alone: the services then fail, the file stays.
    _tablesReady =
        sql::Exec(_db, kSchema) &&
        sql::Statement(_db, "SELECT id, name, remembered, last_used_utc FROM game_players LIMIT 0").Ok() &&
        sql::Statement(_db, "SELECT leaderboard, player, score, time_utc FROM game_scores LIMIT 0").Ok();
    if (!_tablesReady)
        Log::Error("game services: cannot keep players and scores in " +
                   std::string(_db ? sqlite3_db_filename(_db, "main") : "memory") + " (" + sql::Error(_db) +
                   "; expected tables game_players and game_scores); sign-in and reports will fail");
}

DesktopGameServices::~DesktopGameServices() {
    if (_ownDb) sqlite3_close_v2(_db);
}

void DesktopGameServices::Later(std::function<void()> fn) { _later.push_back(std::move(fn)); }

void DesktopGameServices::Tick() {
    // Only what was asked before this frame; answers asked for meanwhile wait for the next one.
    auto due = std::move(_later);
    _later.clear();
    for (auto& fn : due) fn();
}

void DesktopGameServices::Debug(const std::string& line) const {
    if (_debug) Log::Info("game services: " + line);
}

void DesktopGameServices::Initialize(const GameServicesConfiguration&) {
    _initialized = true;
    Debug("initialised");
}

void DesktopGameServices::SetDebugLogging(bool on) { _debug = on; }

void DesktopGameServices::SetDefaultLeaderboardForUI(const std::string& leaderboardId) {
    _defaultLeaderboard = leaderboardId;
    Debug("default leaderboard " + leaderboardId);
}

bool DesktopGameServices::IsAuthenticated() const { return _playerId != 0; }

bool DesktopGameServices::SignInAs(const std::string& name) {
    if (!_tablesReady) return false;
    const int64_t now = WallClock::NowUtcSeconds();
    // One remembered profile: the one signed in last.
    if (!sql::Exec(_db, "UPDATE game_players SET remembered = 0 WHERE remembered <> 0")) return false;
    sql::Statement upsert(_db, "INSERT INTO game_players(name, remembered, last_used_utc) VALUES(?1, 1, ?2)"
                               " ON CONFLICT(name) DO UPDATE SET remembered = 1, last_used_utc = ?2");
    if (!upsert.Bind(1, name).Bind(2, now).Run()) return false;
    // The upsert may have inserted a row or updated an old one, so the id is looked up by name in
    // both cases.
    sql::Statement find(_db, "SELECT id FROM game_players WHERE name = ?1");
    if (find.Bind(1, name).Step() != SQLITE_ROW) return false;
    // Changed only once the database steps have succeeded, so a failed sign-in leaves the current
    // player in place.
    _playerId = find.Int(0);
    _playerName = name;
    Debug("signed in as " + name);
    return true;
}

void DesktopGameServices::Answer(bool success) {
    // Empties the member before the answers are queued, so each waiting request is answered once
    // and later ones start a new list.
    auto waiting = std::move(_waitingForPage);
    _waitingForPage.clear();
    for (auto& cb : waiting)
        Later([cb, success] {
            if (cb) cb(success);
        });
}

std::vector<std::string> DesktopGameServices::NameChoices() const {
    std::vector<std::string> names;
    // Most recently used first, with the higher id first on equal times. A suggested name that is
    // already a profile keeps its place here and is not added again.
    sql::Statement all(_db, "SELECT name FROM game_players ORDER BY last_used_utc DESC, id DESC");
    while (all.Step() == SQLITE_ROW) names.push_back(all.Text(0));
    for (const char* s : kSuggestedNames)
        if (std::find(names.begin(), names.end(), s) == names.end()) names.emplace_back(s);
    return names;
}

void DesktopGameServices::Authenticate(Callback callback, bool silent) {
    // Captures the callback by value, because it runs from Tick after this call has returned.
    auto answer = [this, callback](bool success) {
        Later([callback, success] {
            if (callback) callback(success);
        });
    };
    // Recorded before any check, so refused requests are in the list too.
    _requests.push_back(silent);
    if (!_initialized || !_tablesReady) {
        Debug("sign-in refused: the client is not ready");
        answer(false);
        return;
    }
    if (IsAuthenticated()) {
        answer(true);
        return;
    }
    // A profile that never signed out signs in again without asking.
    std::string remembered;
    {
        sql::Statement find(
            _db, "SELECT name FROM game_players WHERE remembered <> 0 ORDER BY last_used_utc DESC");
        if (find.Step() == SQLITE_ROW) remembered = find.Text(0);
    }
    if (!remembered.empty()) {
        // If signing in the remembered player fails, the request is answered with false; it does
        // not fall through to the page.
        answer(SignInAs(remembered));
        return;
    }
    if (silent) {
        Debug("silent sign-in: no remembered player");
        answer(false);
        return;
    }
    if (!showScreens) {
        Debug("interactive sign-in: no sign-in page on this run");
        answer(false);
        return;
    }
    // Queued before the check for an open page, so that a second request made while the page is up
    // is answered along with the first.
    _waitingForPage.push_back(std::move(callback));
    if (_screens.SignInShown()) return; // the page already open answers this request too
    _screens.ShowSignIn(NameChoices(), 0, [this](std::optional<std::string> chosen) {
        // An empty optional means the page was cancelled. A chosen name can still fail if the
        // database refuses the write, and both cases answer false.
        const bool success = chosen && SignInAs(*chosen);
        if (!chosen) Debug("sign-in cancelled");
        Answer(success);
    });
}

void DesktopGameServices::SignOut() {
    // Only the remembered mark goes, so the next silent sign-in finds nobody; the profile and its
    // scores stay.
    if (_tablesReady) sql::Exec(_db, "UPDATE game_players SET remembered = 0 WHERE remembered <> 0");
    if (_playerId != 0) Debug("signed out " + _playerName);
    _playerId = 0;
    _playerName.clear();
    _screens.CloseLeaderboard();
}

void DesktopGameServices::ReportScore(int64_t score, const std::string& leaderboardId, Callback callback) {
    bool success = false;
    if (!IsAuthenticated()) {
        Debug("score report refused: not signed in");
    } else if (leaderboardId.empty()) {
        Debug("score report refused: no leaderboard id");
    } else {
        // Best per player: a lower score leaves the entry (and its time) as it is.
        sql::Statement keep(
            _db, "INSERT INTO game_scores(leaderboard, player, score, time_utc) VALUES(?1, ?2, ?3, ?4)"
                 " ON CONFLICT(leaderboard, player) DO UPDATE SET score = excluded.score,"
                 " time_utc = excluded.time_utc WHERE excluded.score > game_scores.score");
        // With 500 stored, a report of 400 or 500 changes nothing, while 620 replaces both score
        // and time. A first report simply inserts the row.
        success = keep.Bind(1, leaderboardId)
                      .Bind(2, _playerId)
                      .Bind(3, score)
                      .Bind(4, WallClock::NowUtcSeconds())
                      .Run();
        if (!success)
            Log::Error("game services: cannot keep a score in " + leaderboardId + ": " + sql::Error(_db));
        else
            Debug("reported " + std::to_string(score) + " to " + leaderboardId);
    }
    // Refusals come through here as well, so every path queues exactly one answer.
    Later([callback, success] {
        if (callback) callback(success);
    });
}

std::vector<DesktopScreens::LeaderboardRow>
DesktopGameServices::Rows(const std::string& leaderboardId) const {
    // Rank is one plus the number of entries that beat this one. Scores of 900, 700 at time 10 and
    // 700 at time 20 rank 1, 2 and 3; if the times match too, the lower player id goes first, so
    // no two rows share a rank.
    std::vector<DesktopScreens::LeaderboardRow> rows;
    // Equal scores rank by who reached them first.
    sql::Statement ranked(
        _db, "SELECT p.name, s.score, s.player,"
             " (SELECT COUNT(*) FROM game_scores o WHERE o.leaderboard = s.leaderboard AND"
             "  (o.score > s.score OR (o.score = s.score AND o.time_utc < s.time_utc)"
             "   OR (o.score = s.score AND o.time_utc = s.time_utc AND o.player < s.player))) + 1"
             " AS rank FROM game_scores s JOIN game_players p ON p.id = s.player"
             " WHERE s.leaderboard = ?1 ORDER BY rank");
    ranked.Bind(1, leaderboardId);
    while (ranked.Step() == SQLITE_ROW) {
        // The zero test keeps any row from counting as the player's own while nobody is signed in.
        const bool own = ranked.Int(2) == _playerId && _playerId != 0;
        const int rank = int(ranked.Int(3));
        // The player's own row is kept however low it ranks, so the list may jump from kListed
        // straight to a much later rank.
        if (rank <= kListed || own) rows.push_back({rank, ranked.Text(0), ranked.Int(1), own});
    }
    return rows;
}

int64_t DesktopGameServices::BestOf(const std::string& playerName, const std::string& leaderboardId) const {
    sql::Statement best(_db, "SELECT s.score FROM game_scores s JOIN game_players p ON p.id = s.player"
                             " WHERE p.name = ?1 AND s.leaderboard = ?2");
    // Gives -1 when the player or the score is not found, which keeps a missing entry apart from a
    // stored 0.
    return best.Bind(1, playerName).Bind(2, leaderboardId).Step() == SQLITE_ROW ? best.Int(0) : -1;
}

void DesktopGameServices::ShowLeaderboardUI(const std::string& leaderboardId) {
    // An empty id falls back to the default board, which is itself empty until
    // SetDefaultLeaderboardForUI is called.
    const std::string id = leaderboardId.empty() ? _defaultLeaderboard : leaderboardId;
    if (!IsAuthenticated()) {
        Debug("leaderboard screen refused: not signed in");
        return;
    }
    if (!showScreens) {
        Debug("leaderboard screen: no screens on this run");
        return;
    }
    // The last argument lets the screen sign the player out, and SignOut in turn closes the
    // leaderboard.
    _screens.ShowLeaderboard("LEADERBOARD", Rows(id), _playerName, [this] { SignOut(); });
}

} // namespace eng
