// The embedded store: one SQLite file in WAL mode, one writer connection and one reader connection
// (WAL lets the reader see the last commit while a write is in progress). Writes take the database
// with BEGIN IMMEDIATE, so two processes (the server and an operator's command) queue on the busy
// timeout instead of failing halfway through a transaction.
#include "server/Crypto.h"
#include "server/Store.h"
#include "server/Week.h"

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>
#include <utility>

namespace srv {
namespace {

// How long a connection waits for another's lock. After that SQLite reports busy, which reaches
// the caller as a StoreError.
constexpr int kBusyTimeoutMs = 10'000;

// The schema's version is the file's user_version. Version 1 (the first, from before versions were
// kept, so a file of it reads 0) has players, runs, board entries and operator actions; version 2
// adds the plays of ranked runs, and the runs ranked before whose plays are still to be read
// (numbered oldest first, so each batch is the start of the key's range).
constexpr int kSchemaVersion = 2;

// The indexes follow the queries below. runs_best and runs_week_best have their equality columns
// first and then score DESC, at, so FallBack finds the best run as the first row; runs_pending
// covers just the pending rows in the order PendingRuns reads them; board_entries_run finds the
// boards a removed run is on. The primary key of board_entries gives a player one entry per board,
// which PutEntry's upsert relies on.
const char* const kSchemaV1 = R"sql(
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  banned INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS runs(
  run_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id),
  score INTEGER NOT NULL,
  at INTEGER NOT NULL,
  week TEXT NOT NULL,
  status TEXT NOT NULL,
  reason TEXT NOT NULL,
  recording TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS runs_best ON runs(player_id, status, score DESC, at);
CREATE INDEX IF NOT EXISTS runs_week_best ON runs(player_id, week, status, score DESC, at);
CREATE INDEX IF NOT EXISTS runs_pending ON runs(at, run_id) WHERE status = 'pending';
CREATE TABLE IF NOT EXISTS board_entries(
  board TEXT NOT NULL,
  player_id TEXT NOT NULL,
  score INTEGER NOT NULL,
  at INTEGER NOT NULL,
  run_id TEXT NOT NULL,
  PRIMARY KEY(board, player_id));
CREATE INDEX IF NOT EXISTS board_entries_run ON board_entries(run_id);
CREATE TABLE IF NOT EXISTS operator_actions(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  action TEXT NOT NULL,
  subject TEXT NOT NULL,
  at INTEGER NOT NULL);
)sql";

// The digest as primary key lets one run hold a play. Runs removed by an operator are listed as
// unread along with the ranked ones, so their plays come to be held too. There is no IF NOT EXISTS
// here: the version check in Migrate keeps this from running twice.
const char* const kSchemaV2 = R"sql(
CREATE TABLE plays(
  digest TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id),
  run_id TEXT NOT NULL UNIQUE REFERENCES runs(run_id));
CREATE TABLE plays_unread(seq INTEGER PRIMARY KEY, run_id TEXT NOT NULL UNIQUE REFERENCES runs(run_id));
INSERT INTO plays_unread(seq, run_id)
  SELECT row_number() OVER (ORDER BY at, run_id), run_id FROM runs WHERE status = 'ranked'
  OR run_id IN (SELECT subject FROM operator_actions WHERE action = 'remove-run');
)sql";

// One connection with its prepared statements, used under its own lock.
class Connection {
  public:
    // NOMUTEX turns off SQLite's own locking of the connection, so every use after construction
    // must hold `lock`. The `writer` flag decides who sets the journal mode and migrates; both
    // kinds open the file read-write.
    Connection(const std::string& path, bool writer) : _path(path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
            // A failed open normally still yields a handle that holds the message and must be
            // closed. It is null just when memory ran out, and closing null does nothing.
            std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            _db = nullptr;
            throw StoreError("sqlite store " + path + ": cannot open: " + why);
        }
        try {
            // Set first, so that the journal mode change and the migration already wait for
            // another process instead of failing at once.
            sqlite3_busy_timeout(_db, kBusyTimeoutMs);
            // SQLite keeps this setting per connection, and it has no effect inside a transaction,
            // so it is set here before Migrate begins one.
            Exec("PRAGMA foreign_keys=ON");
            if (writer) Exec("PRAGMA journal_mode=WAL");
            // In WAL mode this syncs the log at each commit, so a committed run survives a power
            // cut.
            Exec("PRAGMA synchronous=FULL");
            if (writer) Migrate();
        } catch (const StoreError&) {
            // A file that is not a database fails here: no destructor runs for a half-made connection.
            sqlite3_close(_db);
            throw;
        }
    }
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a connection that still has any.
        for (auto& [text, stmt] : _statements) sqlite3_finalize(stmt);
        sqlite3_close(_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The message is SQLite's allocation; it is copied before it is freed, and the copy
            // goes into the exception.
            std::string why = message ? message : sqlite3_errmsg(_db);
            sqlite3_free(message);
            throw StoreError("sqlite store " + _path + ": " + why);
        }
    }

    // Brings the file to this program's schema in one transaction, so two processes opening it at
    // once leave it migrated once.
    void Migrate() {
        Exec("BEGIN IMMEDIATE");
        try {
            // Read inside the transaction, so of two processes the second waits, then finds
            // version 2 and creates nothing. A file that reads 0 gets both steps, one that reads 1
            // just the second, and one that reads 3 is refused unchanged.
            const int version = UserVersion();
            if (version > kSchemaVersion)
                throw StoreError("sqlite store " + _path + ": the database has schema version " +
                                 std::to_string(version) + ", newer than this program's " +
                                 std::to_string(kSchemaVersion) + "; run a newer quillaby-server");
            if (version < 1) Exec(kSchemaV1); // IF NOT EXISTS: a file of version 1 keeps its tables
            if (version < 2) Exec(kSchemaV2);
            Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            Exec("COMMIT");
        } catch (const StoreError&) {
            // Calls SQLite directly and not through Exec, so that a failing rollback cannot
            // replace the error being passed on.
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    int UserVersion() {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK) Fail("prepare");
        const int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
        sqlite3_finalize(stmt);
        return version;
    }

    // Returns the one cached statement for a text, so two Query objects of the same text on one
    // connection must not be alive together: they would share position and bindings. The
    // connection owns the statement and finalizes it at the end.
    sqlite3_stmt* Prepare(const char* sql) {
        auto found = _statements.find(sql);
        if (found != _statements.end()) return found->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail("prepare");
        _statements.emplace(sql, stmt);
        return stmt;
    }

    // Reads the connection's latest error, so it must be called right after the SQLite call that
    // failed, before another one replaces the message.
    [[noreturn]] void Fail(const char* what) {
        throw StoreError("sqlite store " + _path + ": " + what + ": " + sqlite3_errmsg(_db));
    }

    // Taken by the users of the connection, not by its own methods. It is held for a whole
    // operation, since a statement from another thread would otherwise become part of the open
    // transaction.
    std::mutex lock;

  private:
    std::string _path;
    sqlite3* _db = nullptr;
    // Keyed by the statement's text pointer: every statement is a string literal of this file.
    std::unordered_map<const char*, sqlite3_stmt*> _statements;
};

// A use of one prepared statement: binds, steps, reads columns, and resets it when done.
class Query {
  public:
    Query(Connection& c, const char* sql) : _c(c), _stmt(c.Prepare(sql)) {}
    ~Query() {
        // Resetting makes the cached statement ready for new bindings and ends its read. A SELECT
        // left halfway would keep its old snapshot open on the connection.
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters are numbered from 1, so the order of the Bind calls must be the order of the
    // question marks in the statement.
    Query& Bind(int64_t value) {
        if (sqlite3_bind_int64(_stmt, ++_index, value) != SQLITE_OK) _c.Fail("bind");
        return *this;
    }
    Query& Bind(std::string_view text) {
        // A null pointer would bind NULL; an empty text is still text.
        const char* data = text.data() ? text.data() : "";
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as WeekBoardKey's
        // result may be gone by the time the statement runs.
        if (sqlite3_bind_text(_stmt, ++_index, data, int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            _c.Fail("bind");
        return *this;
    }
    // True while there is a row.
    bool Next() {
        // Constraint violations and lock timeouts show up here as well, and leave as a StoreError
        // that makes the surrounding Transaction roll back.
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        _c.Fail("step");
    }
    void Run() {
        // Stepping to the end is what carries out a write that returns no rows.
        while (Next()) {
        }
    }
    int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    std::string Text(int column) const {
        // The text is fetched before its length, because sqlite3_column_bytes counts the form the
        // last conversion left. The copy is needed as SQLite's pointer ends with the next step or
        // reset. NULL reads as an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return text ? std::string(text, size_t(sqlite3_column_bytes(_stmt, column))) : std::string();
    }

  private:
    Connection& _c;
    sqlite3_stmt* _stmt;
    int _index = 0;
};

// BEGIN IMMEDIATE .. COMMIT, rolled back when left by an exception.
class Transaction {
  public:
    // Declare it after the lock guard: locals are destroyed in reverse order, so a rollback then
    // still runs under the lock.
    explicit Transaction(Connection& c) : _c(c) { _c.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // This also covers plain early returns. Methods below that find no matching row just
        // return, and their transaction is undone here.
        if (!_done) Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        // If COMMIT throws, _done stays false and the destructor still tries to roll back, so the
        // connection is not left inside a transaction.
        _c.Exec("COMMIT");
        _done = true;
    }

  private:
    void Rollback() {
        // Must not throw, since it runs in a destructor, possibly while another exception is on
        // its way.
        try {
            _c.Exec("ROLLBACK");
        } catch (const StoreError&) {
            // A failed COMMIT may already have rolled back; nothing is left to undo.
        }
    }
    Connection& _c;
    bool _done = false;
};

// A higher score wins and a tie goes to the earlier run: 500 at time 10 beats 500 at time 20.
// Equal in both does not beat, so ranking the same run again changes nothing. FallBack's ORDER BY
// must keep the same order.
bool Beats(int64_t score, int64_t at, int64_t entryScore, int64_t entryAt) {
    return score > entryScore || (score == entryScore && at < entryAt);
}

// Pure lookups go through _reader and everything that changes data through _writer. Reads made
// within a change also use _writer, because _reader does not see what is not yet committed.
class SqliteStore final : public Store {
  public:
    explicit SqliteStore(const std::string& path) : _writer(path, true), _reader(path, false) {}

    std::string Kind() const override { return "sqlite"; }

    // An id or token hash that is already taken breaks a constraint and throws, and nothing is
    // stored.
    void CreatePlayer(const NewPlayer& p) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        InsertPlayer(p);
        t.Commit();
    }

    std::optional<PlayerRecord> PlayerByTokenHash(const std::string& tokenHash) override {
        std::lock_guard hold(_reader.lock);
        Query q(_reader, "SELECT id, name, banned, created_at, token_hash FROM players WHERE token_hash = ?");
        q.Bind(tokenHash);
        auto player = ReadPlayer(q);
        // ReadPlayer takes columns 0 to 3; the hash is selected as a fifth column for this
        // comparison.
        if (player && !ConstantTimeEqual(q.Text(4), tokenHash)) return std::nullopt;
        return player;
    }

    std::optional<PlayerRecord> FindPlayer(const std::string& id) override {
        std::lock_guard hold(_reader.lock);
        Query q(_reader, "SELECT id, name, banned, created_at FROM players WHERE id = ?");
        q.Bind(id);
        return ReadPlayer(q);
    }

    // Board entries hold no name, and the entry queries join players for it, so no entry has to be
    // rewritten here.
    bool RenamePlayer(const std::string& id, const std::string& name) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        Query q(_writer, "UPDATE players SET name = ? WHERE id = ? RETURNING id");
        q.Bind(name).Bind(id);
        const bool found = q.Next();
        // The row from RETURNING leaves the update unfinished, and COMMIT fails while a write is
        // in progress. When no player matched, the extra step repeats an update that again matches
        // nothing.
        q.Run();
        t.Commit();
        return found;
    }

    // The runs stay as they are; the entries go, and the banned flag makes RankRun skip the player
    // from now on. The action is stored in the same transaction, so whoever reads it finds the
    // entries already gone.
    bool BanPlayer(const std::string& id, int64_t atMs) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        {
            Query q(_writer, "UPDATE players SET banned = 1 WHERE id = ? RETURNING id");
            q.Bind(id);
            if (!q.Next()) return false;
            q.Run();
        }
        Query(_writer, "DELETE FROM board_entries WHERE player_id = ?").Bind(id).Run();
        AddAction("ban", id, atMs);
        t.Commit();
        return true;
    }

    SubmitResult SubmitRun(const RunRecord& run) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        SubmitResult result = Submit(run);
        t.Commit();
        return result;
    }

    // Turns a pending run into a ranked or refused one. An unknown run or one already settled
    // gives none, so settling twice has no second effect. The status in the result can differ from
    // the one passed in: a ranked run whose play is already held is refused.
    std::optional<SettleResult> SettleRun(const std::string& runId, RunStatus status,
                                          const std::string& reason, const std::string& play) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        RunRecord run;
        {
            Query q(_writer, "SELECT player_id, score, at, status FROM runs WHERE run_id = ?");
            q.Bind(runId);
            if (!q.Next() || q.Text(3) != RunStatusName(RunStatus::Pending)) return std::nullopt;
            run.runId = runId;
            run.playerId = q.Text(0);
            run.score = q.Int(1);
            run.atMs = q.Int(2);
        }
        SettleResult result{status, status == RunStatus::Refused ? reason : std::string(), {}};
        if (status == RunStatus::Ranked && !play.empty()) {
            // RETURNING gives a row just when the insert took place. If run A holds a digest and
            // run B arrives with the same one, B gets no row and is refused with a reason made
            // from A's record, even when both are of one player. An empty play skips this check.
            Query q(_writer, "INSERT INTO plays(digest, player_id, run_id) VALUES(?, ?, ?) "
                             "ON CONFLICT(digest) DO NOTHING RETURNING run_id");
            q.Bind(play).Bind(run.playerId).Bind(runId);
            if (q.Next()) {
                q.Run(); // steps past RETURNING's row to the end; a statement stepped after its end runs
                         // again
            } else {
                // Read through the writer, since the holder's row must be seen as it stands inside
                // this transaction.
                const auto holder = ReadPlay(_writer, play);
                if (!holder) throw StoreError("sqlite store: play of run " + runId + " neither new nor held");
                result.status = RunStatus::Refused;
                result.reason = PlayHeldReason(*holder, run.playerId);
            }
        }
        Query(_writer, "UPDATE runs SET status = ?, reason = ? WHERE run_id = ?")
            .Bind(RunStatusName(result.status))
            .Bind(result.reason)
            .Bind(runId)
            .Run();
        // Done in the same transaction as the status, so a run marked ranked and its board entries
        // appear together.
        if (result.status == RunStatus::Ranked) result.changes = RankRun(run);
        t.Commit();
        return result;
    }

    std::optional<PlayRecord> FindPlay(const std::string& play) override {
        std::lock_guard hold(_reader.lock);
        return ReadPlay(_reader, play);
    }

    std::vector<RunRecord> RunsWithPlayUnread(std::size_t limit) override {
        return ReadRuns("SELECT r.run_id, r.player_id, r.score, r.at, r.status, r.reason, r.recording "
                        "FROM plays_unread u JOIN runs r ON r.run_id = u.run_id ORDER BY u.seq LIMIT ?",
                        limit);
    }

    // A play that is already held is ignored, so with batches oldest first the oldest run keeps
    // it. Unlike SettleRun, this leaves the status of the later run alone.
    void KeepPlays(const std::vector<std::pair<std::string, std::string>>& plays) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        for (const auto& [runId, play] : plays) {
            if (!play.empty())
                Query(_writer, "INSERT OR IGNORE INTO plays(digest, player_id, run_id) "
                               "SELECT ?, player_id, run_id FROM runs WHERE run_id = ?")
                    .Bind(play)
                    .Bind(runId)
                    .Run();
            // Also done for an empty play, or RunsWithPlayUnread would return the run again and
            // again. Sharing the transaction with the insert means a run is either still listed or
            // fully dealt with.
            Query(_writer, "DELETE FROM plays_unread WHERE run_id = ?").Bind(runId).Run();
        }
        t.Commit();
    }

    std::optional<RunRecord> FindRun(const std::string& runId) override {
        std::lock_guard hold(_reader.lock);
        Query q(_reader,
                "SELECT run_id, player_id, score, at, status, reason, recording FROM runs WHERE run_id = ?");
        q.Bind(runId);
        if (!q.Next()) return std::nullopt;
        return ReadRun(q, true);
    }

    std::vector<RunRecord> PendingRuns(std::size_t limit) override {
        return ReadRuns("SELECT run_id, player_id, score, at, status, reason, recording FROM runs "
                        "WHERE status = 'pending' ORDER BY at, run_id LIMIT ?",
                        limit);
    }

    // Works on a run of any status and gives none just for an unknown id. The run's row in plays
    // is left in place, so the same play sent under another run id is still refused when it is
    // settled.
    std::optional<RemoveResult> RemoveRun(const std::string& runId, const std::string& reason,
                                          int64_t atMs) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        RemoveResult result;
        {
            Query q(_writer, "SELECT player_id FROM runs WHERE run_id = ?");
            q.Bind(runId);
            if (!q.Next()) return std::nullopt;
            result.playerId = q.Text(0);
        }
        // This must come before FallBack, which picks among ranked runs and would otherwise choose
        // the removed run again.
        Query(_writer, "UPDATE runs SET status = 'refused', reason = ? WHERE run_id = ?")
            .Bind(reason)
            .Bind(runId)
            .Run();
        // The names are collected first because FallBack changes board_entries, and rows changed
        // under an open SELECT may or may not show up in it.
        std::vector<std::string> boards;
        {
            Query q(_writer, "SELECT board FROM board_entries WHERE run_id = ?");
            q.Bind(runId);
            while (q.Next()) boards.push_back(q.Text(0));
        }
        for (const std::string& board : boards) result.changes.push_back(FallBack(board, result.playerId));
        AddAction("remove-run", runId, atMs);
        t.Commit();
        return result;
    }

    // The reader's lock is held during every call of `visit`, so the visitor must not call a store
    // method that reads: the mutex is not recursive. The entry is reused for each row, so it must
    // be copied to be kept. Rows come in no set order.
    void ForEachEntry(const std::string& board,
                      const std::function<void(const BoardEntry&)>& visit) override {
        std::lock_guard hold(_reader.lock);
        // One statement is one read transaction: a snapshot of one commit.
        Query q(_reader, "SELECT e.player_id, p.name, e.score, e.at, e.run_id FROM board_entries e "
                         "JOIN players p ON p.id = e.player_id WHERE e.board = ?");
        q.Bind(board);
        BoardEntry e;
        e.board = board;
        while (q.Next()) {
            e.playerId = q.Text(0);
            e.name = q.Text(1);
            e.score = q.Int(2);
            e.atMs = q.Int(3);
            e.runId = q.Text(4);
            visit(e);
        }
    }

    std::optional<BoardEntry> FindEntry(const std::string& board, const std::string& playerId) override {
        std::lock_guard hold(_reader.lock);
        return ReadEntry(_reader, board, playerId);
    }

    // `afterSeq` is exclusive: passing the last seq already handled gives just the newer ones,
    // oldest first.
    std::vector<OperatorAction> ActionsSince(int64_t afterSeq, std::size_t limit) override {
        std::lock_guard hold(_reader.lock);
        Query q(_reader,
                "SELECT seq, action, subject, at FROM operator_actions WHERE seq > ? ORDER BY seq LIMIT ?");
        q.Bind(afterSeq).Bind(int64_t(std::min<std::size_t>(limit, INT64_MAX)));
        std::vector<OperatorAction> actions;
        while (q.Next()) actions.push_back({q.Int(0), q.Text(1), q.Text(2), q.Int(3)});
        return actions;
    }

    int64_t LastActionSeq() override {
        std::lock_guard hold(_reader.lock);
        // An empty table gives 0, and numbering starts at 1, so following from 0 misses nothing.
        Query q(_reader, "SELECT COALESCE(MAX(seq), 0) FROM operator_actions");
        return q.Next() ? q.Int(0) : 0;
    }

    StoreStats Stats() override {
        std::lock_guard hold(_reader.lock);
        StoreStats s;
        {
            // SUM over no rows is NULL, which COALESCE turns into 0.
            Query q(_reader, "SELECT COUNT(*), COALESCE(SUM(banned), 0) FROM players");
            if (q.Next()) s.players = q.Int(0), s.bannedPlayers = q.Int(1);
        }
        {
            Query q(_reader, "SELECT status, COUNT(*) FROM runs GROUP BY status");
            while (q.Next()) {
                const int64_t n = q.Int(1);
                s.runs += n;
                // A status that cannot be parsed counts as refused, as in ReadRun, so the three
                // counts add up to the total.
                switch (ParseRunStatus(q.Text(0)).value_or(RunStatus::Refused)) {
                case RunStatus::Pending: s.pendingRuns += n; break;
                case RunStatus::Ranked: s.rankedRuns += n; break;
                case RunStatus::Refused: s.refusedRuns += n; break;
                }
            }
        }
        // "all" sorts before "week-…", and week keys sort by date: descending puts the newest first.
        Query q(_reader, "SELECT board, COUNT(*) FROM board_entries GROUP BY board "
                         "ORDER BY board = 'all' DESC, board DESC");
        while (q.Next()) s.boards.emplace_back(q.Text(0), q.Int(1));
        return s;
    }

    // One transaction for the whole list: it is synced once, and a single duplicate undoes all of
    // it.
    void ImportPlayers(const std::vector<NewPlayer>& players) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        for (const NewPlayer& p : players) InsertPlayer(p);
        t.Commit();
    }

    // The players must be stored first, as runs refer to them by foreign key. A run id that
    // already exists is skipped without an error, because the outcome of Submit is not looked at
    // here.
    void ImportRuns(const std::vector<RunRecord>& runs) override {
        std::lock_guard hold(_writer.lock);
        Transaction t(_writer);
        for (const RunRecord& r : runs) Submit(r);
        t.Commit();
    }

  private:
    void InsertPlayer(const NewPlayer& p) {
        Query(_writer, "INSERT INTO players(id, name, token_hash, banned, created_at) VALUES(?, ?, ?, ?, ?)")
            .Bind(p.player.id)
            .Bind(p.player.name)
            .Bind(p.tokenHash)
            .Bind(int64_t(p.player.banned))
            .Bind(p.player.createdAtMs)
            .Run();
    }

    // Expects id, name, banned and created_at as the first four columns, in that order.
    static std::optional<PlayerRecord> ReadPlayer(Query& q) {
        if (!q.Next()) return std::nullopt;
        return PlayerRecord{q.Text(0), q.Text(1), q.Int(2) != 0, q.Int(3)};
    }

    // Expects the seven columns in the order its callers select them; the recording, the last one,
    // is copied on request.
    static RunRecord ReadRun(Query& q, bool withRecording) {
        RunRecord r;
        r.runId = q.Text(0);
        r.playerId = q.Text(1);
        r.score = q.Int(2);
        r.atMs = q.Int(3);
        r.status = ParseRunStatus(q.Text(4)).value_or(RunStatus::Refused);
        r.reason = q.Text(5);
        if (withRecording) r.recording = q.Text(6);
        return r;
    }

    static std::optional<BoardEntry> ReadEntry(Connection& c, const std::string& board,
                                               const std::string& playerId) {
        Query q(c, "SELECT p.name, e.score, e.at, e.run_id FROM board_entries e JOIN players p ON p.id = "
                   "e.player_id "
                   "WHERE e.board = ? AND e.player_id = ?");
        q.Bind(board).Bind(playerId);
        if (!q.Next()) return std::nullopt;
        return BoardEntry{board, playerId, q.Text(0), q.Int(1), q.Int(2), q.Text(3)};
    }

    // At most `limit` runs, with recordings, of a statement whose one parameter is the limit.
    std::vector<RunRecord> ReadRuns(const char* sql, std::size_t limit) {
        std::lock_guard hold(_reader.lock);
        Query q(_reader, sql);
        // The cap keeps a huge limit from turning negative in the cast, which SQLite would take as
        // no limit.
        q.Bind(int64_t(std::min<std::size_t>(limit, INT64_MAX)));
        std::vector<RunRecord> runs;
        while (q.Next()) runs.push_back(ReadRun(q, true));
        return runs;
    }

    static std::optional<PlayRecord> ReadPlay(Connection& c, const std::string& play) {
        Query q(c, "SELECT player_id, run_id FROM plays WHERE digest = ?");
        q.Bind(play);
        if (!q.Next()) return std::nullopt;
        return PlayRecord{play, q.Text(0), q.Text(1)};
    }

    // The caller holds the writer's lock and an open transaction. Sending a run again is answered
    // from the stored row with its present status, so a client may repeat a request whose answer
    // was lost. The same id with another player, score or recording is a conflict, and the stored
    // run stays.
    SubmitResult Submit(const RunRecord& run) {
        SubmitResult result;
        {
            Query q(_writer, "SELECT run_id, player_id, score, at, status, reason, recording FROM runs "
                             "WHERE run_id = ?");
            q.Bind(run.runId);
            if (q.Next()) {
                result.run = ReadRun(q, false);
                // The time is not compared, so the same run sent again later still counts as
                // repeated.
                const bool same = result.run.playerId == run.playerId && result.run.score == run.score &&
                                  q.Text(6) == run.recording;
                result.outcome = same ? SubmitOutcome::Repeated : SubmitOutcome::Conflict;
                return result;
            }
        }
        // The week is stored as its board's key, which lets FallBack match the column against the
        // board name.
        Query(_writer, "INSERT INTO runs(run_id, player_id, score, at, week, status, reason, recording) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
            .Bind(run.runId)
            .Bind(run.playerId)
            .Bind(run.score)
            .Bind(run.atMs)
            .Bind(WeekBoardKey(run.atMs))
            .Bind(RunStatusName(run.status))
            .Bind(run.status == RunStatus::Refused ? std::string_view(run.reason) : std::string_view())
            .Bind(run.recording)
            .Run();
        result.outcome = SubmitOutcome::Stored;
        result.run = run;
        // The result shows the run as it was stored, and the insert kept the reason for refused
        // runs only.
        if (run.status != RunStatus::Refused) result.run.reason.clear();
        // A pending run changes no board yet; SettleRun ranks it later.
        if (run.status == RunStatus::Ranked) result.changes = RankRun(run);
        return result;
    }

    // Puts a ranked run on its two boards where it beats the player's entry.
    std::vector<BoardChange> RankRun(const RunRecord& run) {
        std::vector<BoardChange> changes;
        std::string name;
        {
            Query q(_writer, "SELECT name, banned FROM players WHERE id = ?");
            q.Bind(run.playerId);
            if (!q.Next()) throw StoreError("sqlite store: run " + run.runId + " names no player");
            // The run keeps its ranked status but gets no entry, and the caller sees an empty list
            // of changes.
            if (q.Int(1) != 0) return changes;
            name = q.Text(0);
        }
        // The week comes from the run's own time, not from today, so a run settled after the week
        // has ended still lands on the board of its week.
        for (const std::string& board : {std::string("all"), WeekBoardKey(run.atMs)}) {
            {
                Query q(_writer, "SELECT score, at FROM board_entries WHERE board = ? AND player_id = ?");
                q.Bind(board).Bind(run.playerId);
                // Each board is judged by itself: a run of 700 can lead the player's week while an
                // older 900 stays on "all".
                if (q.Next() && !Beats(run.score, run.atMs, q.Int(0), q.Int(1))) continue;
            }
            PutEntry(board, run.playerId, run.score, run.atMs, run.runId);
            changes.push_back(
                {board, run.playerId, BoardEntry{board, run.playerId, name, run.score, run.atMs, run.runId}});
        }
        return changes;
    }

    // Overwrites whatever is there without comparing. RankRun therefore checks Beats first, while
    // FallBack depends on this to put a lower score in place.
    void PutEntry(const std::string& board, const std::string& player, int64_t score, int64_t at,
                  const std::string& runId) {
        Query(_writer,
              "INSERT INTO board_entries(board, player_id, score, at, run_id) VALUES(?, ?, ?, ?, ?) "
              "ON CONFLICT(board, player_id) DO UPDATE SET score = excluded.score, at = excluded.at, "
              "run_id = excluded.run_id")
            .Bind(board)
            .Bind(player)
            .Bind(score)
            .Bind(at)
            .Bind(runId)
            .Run();
    }

    // The player's entry on `board` after the run it came from was refused.
    BoardChange FallBack(const std::string& board, const std::string& player) {
        // With no entry set, the change says that the player is gone from the board.
        BoardChange change{board, player, std::nullopt};
        std::optional<std::pair<std::string, std::pair<int64_t, int64_t>>> best;
        {
            const bool all = board == "all";
            // Same order as Beats. With 900 removed and 700 at time 10 and 700 at time 20 left,
            // the entry becomes the 700 at time 10.
            Query q(_writer,
                    all ? "SELECT run_id, score, at FROM runs WHERE player_id = ? AND status = 'ranked' "
                          "ORDER BY score DESC, at ASC LIMIT 1"
                        : "SELECT run_id, score, at FROM runs WHERE player_id = ? AND week = ? AND "
                          "status = 'ranked' ORDER BY score DESC, at ASC LIMIT 1");
            q.Bind(player);
            // The week is the second parameter, so it must be bound after the player.
            if (!all) q.Bind(board);
            if (q.Next()) best.emplace(q.Text(0), std::make_pair(q.Int(1), q.Int(2)));
        }
        if (!best) {
            Query(_writer, "DELETE FROM board_entries WHERE board = ? AND player_id = ?")
                .Bind(board)
                .Bind(player)
                .Run();
            return change;
        }
        PutEntry(board, player, best->second.first, best->second.second, best->first);
        // Read back to get the player's name for the change, through the writer because the new
        // row is not committed yet.
        change.entry = ReadEntry(_writer, board, player);
        return change;
    }

    // Must be called inside the transaction of the change it records, so that neither is stored
    // without the other.
    void AddAction(const char* action, const std::string& subject, int64_t atMs) {
        Query(_writer, "INSERT INTO operator_actions(action, subject, at) VALUES(?, ?, ?)")
            .Bind(action)
            .Bind(subject)
            .Bind(atMs)
            .Run();
    }

    // Declared before _reader and so opened first: it creates and migrates the file, and the
    // reader then finds the tables. The two must keep this order.
    Connection _writer;
    Connection _reader;
};

} // namespace

// Throws StoreError when the file cannot be opened, is no database or has a newer schema; no store
// exists then.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

} // namespace srv
