/*
 * Stores players, runs, leaderboard entries, plays and operator actions in PostgreSQL, through a
 * table of named statements whose results are read by column position. The store's methods hand a
 * lambda to the pool, which lends it a connection, reports database errors as StoreError and may
 * run it again, so each lambda builds its result afresh. One-statement writes commit by
 * themselves; longer ones use a transaction that is rolled back unless it reaches commit. A board
 * entry is the player's best ranked run there: submissions, settlements and imports raise it,
 * removals recompute it and bans delete it, with the player's row lock keeping bans and removals
 * apart from submissions and settlements.
 */
#include "server/PgStore.h"

#include "server/Crypto.h"
#include "server/Week.h"

#include <pqxx/pqxx>

#include <limits>
#include <tuple>
#include <utility>

namespace srv {

namespace {

// Any constant shared by every quillaby-server process on one database.
constexpr int64_t kSchemaLockKey = 0x71b5e701;
// Differs from the schema key because both are taken in the database's one space of bigint
// advisory locks; with equal keys, a server starting up would wait for every ban or removal in
// progress.
constexpr int64_t kActionLockKey = 0x71b5e702;

// Version 1: players, runs, board entries and operator actions.
const char* const kSchemaV1[] = {
    R"(CREATE TABLE players (
        id text COLLATE "C" PRIMARY KEY,
        name text NOT NULL,
        token_hash text COLLATE "C" NOT NULL UNIQUE,
        banned boolean NOT NULL DEFAULT false,
        created_at_ms bigint NOT NULL))",
    R"(CREATE TABLE runs (
        run_id text COLLATE "C" PRIMARY KEY,
        player_id text COLLATE "C" NOT NULL REFERENCES players (id),
        score bigint NOT NULL CHECK (score BETWEEN 0 AND 2147483647),
        at_ms bigint NOT NULL,
        week text COLLATE "C" NOT NULL,
        status text NOT NULL CHECK (status IN ('pending', 'ranked', 'refused')),
        reason text NOT NULL DEFAULT '',
        recording bytea NOT NULL))",
    // A player's best ranked run of a week is the first entry of its range; of all time, the best
    // of the player's range.
    R"(CREATE INDEX runs_week_best ON runs (player_id, week, score DESC, at_ms, run_id)
        WHERE status = 'ranked')",
    R"(CREATE INDEX runs_pending ON runs (at_ms, run_id) WHERE status = 'pending')",
    // The primary key leads with the player, so a ban's deletion is one range; the order index
    // makes a board's top, a page after a cursor and a rank count ranges of (board, -score, at_ms,
    // player_id), compared as one row.
    R"(CREATE TABLE board_entries (
        player_id text COLLATE "C" NOT NULL REFERENCES players (id),
        board text COLLATE "C" NOT NULL,
        score bigint NOT NULL,
        at_ms bigint NOT NULL,
        run_id text COLLATE "C" NOT NULL,
        PRIMARY KEY (player_id, board)))",
    R"(CREATE INDEX board_entries_order ON board_entries (board, (-score), at_ms, player_id))",
    R"(CREATE TABLE operator_actions (
        seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
        action text NOT NULL,
        subject text NOT NULL,
        at_ms bigint NOT NULL))",
};

// Version 2: the play of each ranked run, held by that run alone.
const char* const kSchemaV2[] = {
    R"(CREATE TABLE plays (
        digest text COLLATE "C" PRIMARY KEY,
        player_id text COLLATE "C" NOT NULL REFERENCES players (id),
        run_id text COLLATE "C" NOT NULL UNIQUE REFERENCES runs (run_id)))",
    // Runs ranked before plays were kept, whose plays the server reads once, numbered oldest first so
    // that each batch is the start of the key's range.
    R"(CREATE TABLE plays_unread (
        seq bigint PRIMARY KEY,
        run_id text COLLATE "C" NOT NULL UNIQUE REFERENCES runs (run_id)))",
    R"(INSERT INTO plays_unread (seq, run_id)
        SELECT row_number() OVER (ORDER BY at_ms, run_id), run_id FROM runs WHERE status = 'ranked'
        OR run_id IN (SELECT subject FROM operator_actions WHERE action = 'remove-run'))",
};

// An entry is replaced only by a run higher in board order: more points, or as many points earlier.
#define QB_BEATS                                                                                             \
    "ON CONFLICT (player_id, board) DO UPDATE SET score = excluded.score, at_ms = excluded.at_ms, "          \
    "run_id = excluded.run_id "                                                                              \
    "WHERE excluded.score > e.score OR (excluded.score = e.score AND excluded.at_ms < e.at_ms) "

// Parameters are matched by position and cast to fixed types, so a change of order here must be
// made in the exec_prepared call too. submit_run ends in a LEFT JOIN from a single constant row,
// so it returns a row even when no entry changed: a run that beats both boards gives two rows, one
// for 'all' and one for the week, and a run that beats neither gives one row with a null board.
// With QB_BEATS, 900 points at time 50 replaces 900 at time 60, while an equal score at an equal
// time leaves the entry alone.
const std::pair<const char*, const char*> kStatements[] = {
    {"create_player", "INSERT INTO players (id, name, token_hash, banned, created_at_ms) "
                      "VALUES ($1::text, $2::text, $3::text, $4::boolean, $5::bigint)"},
    {"player_by_token",
     "SELECT id, name, banned, created_at_ms, token_hash FROM players WHERE token_hash = $1::text"},
    {"find_player", "SELECT id, name, banned, created_at_ms FROM players WHERE id = $1::text"},
    {"rename_player", "UPDATE players SET name = $2::text WHERE id = $1::text"},
    {"lock_player", "SELECT banned, name FROM players WHERE id = $1::text FOR UPDATE"},
    {"ban_player", "UPDATE players SET banned = true WHERE id = $1::text"},
    {"delete_player_entries", "DELETE FROM board_entries WHERE player_id = $1::text"},
    {"lock_actions", "SELECT pg_advisory_xact_lock($1::bigint)"},
    {"add_action",
     "INSERT INTO operator_actions (action, subject, at_ms) VALUES ($1::text, $2::text, $3::bigint)"},
    // The run, the player's ban checked under a share lock (a ban waits for this submission, or
    // this submission sees the ban), and both boards, in one statement.
    {"submit_run",
     "WITH ins AS ("
     "  INSERT INTO runs (run_id, player_id, score, at_ms, week, status, reason, recording)"
     "  VALUES ($1::text, $2::text, $3::bigint, $4::bigint, $5::text, $6::text, $7::text, $8::bytea)"
     "  ON CONFLICT (run_id) DO NOTHING"
     "  RETURNING run_id, player_id, score, at_ms, status),"
     " p AS (SELECT name FROM players WHERE id = $2::text AND NOT banned FOR SHARE),"
     " up AS ("
     "  INSERT INTO board_entries AS e (player_id, board, score, at_ms, run_id)"
     "  SELECT ins.player_id, b.board, ins.score, ins.at_ms, ins.run_id"
     "  FROM ins CROSS JOIN p CROSS JOIN (VALUES ('all'::text), ($5::text)) AS b (board)"
     "  WHERE ins.status = 'ranked' " QB_BEATS "  RETURNING e.board, e.score, e.at_ms, e.run_id)"
     " SELECT (SELECT count(*) FROM ins) AS stored, (SELECT name FROM p) AS name,"
     "  up.board, up.score, up.at_ms, up.run_id"
     " FROM (VALUES (1)) AS one LEFT JOIN up ON true"},
    {"same_run", "SELECT player_id, score, at_ms, status, reason, recording = $2::bytea AS same_recording "
                 "FROM runs WHERE run_id = $1::text"},
    {"lock_pending_run_player",
     "SELECT p.id, p.banned, p.name FROM runs r JOIN players p ON p.id = r.player_id "
     "WHERE r.run_id = $1::text AND r.status = 'pending' FOR SHARE OF p"},
    {"settle_run", "UPDATE runs SET status = $2::text, reason = $3::text "
                   "WHERE run_id = $1::text AND status = 'pending' RETURNING score, at_ms, week"},
    {"upsert_entries", "INSERT INTO board_entries AS e (player_id, board, score, at_ms, run_id) "
                       "SELECT $1::text, b.board, $2::bigint, $3::bigint, $4::text "
                       "FROM (VALUES ('all'::text), ($5::text)) AS b (board) " QB_BEATS
                       "RETURNING e.board, e.score, e.at_ms, e.run_id"},
    // Waits on the unique key while another transaction holds the same play uncommitted.
    {"claim_play", "INSERT INTO plays (digest, player_id, run_id) VALUES ($1::text, $2::text, $3::text) "
                   "ON CONFLICT (digest) DO NOTHING RETURNING run_id"},
    {"find_play", "SELECT player_id, run_id FROM plays WHERE digest = $1::text"},
    {"runs_with_play_unread",
     "SELECT r.run_id, r.player_id, r.score, r.at_ms, r.status, r.reason, r.recording "
     "FROM plays_unread u JOIN runs r ON r.run_id = u.run_id ORDER BY u.seq LIMIT $1::bigint"},
    {"keep_play",
     "INSERT INTO plays (digest, player_id, run_id) "
     "SELECT $2::text, player_id, run_id FROM runs WHERE run_id = $1::text ON CONFLICT DO NOTHING"},
    {"play_read", "DELETE FROM plays_unread WHERE run_id = $1::text"},
    {"find_run", "SELECT run_id, player_id, score, at_ms, status, reason, recording FROM runs "
                 "WHERE run_id = $1::text"},
    {"pending_runs", "SELECT run_id, player_id, score, at_ms, status, reason, recording FROM runs "
                     "WHERE status = 'pending' ORDER BY at_ms, run_id LIMIT $1::bigint"},
    {"run_player", "SELECT player_id FROM runs WHERE run_id = $1::text"},
    {"refuse_run", "UPDATE runs SET status = 'refused', reason = $2::text WHERE run_id = $1::text"},
    {"entries_of_run", "SELECT board FROM board_entries WHERE player_id = $1::text AND run_id = $2::text "
                       "ORDER BY board"},
    {"best_run_all", "SELECT run_id, score, at_ms FROM runs WHERE player_id = $1::text AND status = 'ranked' "
                     "ORDER BY score DESC, at_ms, run_id LIMIT 1"},
    {"best_run_week", "SELECT run_id, score, at_ms FROM runs "
                      "WHERE player_id = $1::text AND week = $2::text AND status = 'ranked' "
                      "ORDER BY score DESC, at_ms, run_id LIMIT 1"},
    {"set_entry", "UPDATE board_entries SET score = $3::bigint, at_ms = $4::bigint, run_id = $5::text "
                  "WHERE player_id = $1::text AND board = $2::text"},
    {"delete_entry", "DELETE FROM board_entries WHERE player_id = $1::text AND board = $2::text"},
    {"find_entry", "SELECT e.player_id, p.name, e.score, e.at_ms, e.run_id "
                   "FROM board_entries e JOIN players p ON p.id = e.player_id "
                   "WHERE e.board = $1::text AND e.player_id = $2::text"},
    {"actions_since", "SELECT seq, action, subject, at_ms FROM operator_actions WHERE seq > $1::bigint "
                      "ORDER BY seq LIMIT $2::bigint"},
    {"last_action", "SELECT coalesce(max(seq), 0) FROM operator_actions"},
    {"player_stats", "SELECT count(*), count(*) FILTER (WHERE banned) FROM players"},
    {"run_stats",
     "SELECT count(*), count(*) FILTER (WHERE status = 'pending'), "
     "count(*) FILTER (WHERE status = 'ranked'), count(*) FILTER (WHERE status = 'refused') FROM runs"},
    {"board_stats", "SELECT board, count(*) FROM board_entries GROUP BY board "
                    "ORDER BY board = 'all' DESC, board DESC"},
};
// Not prepared: it reads the temporary table that each import makes, and takes no parameters.
const char* const kImportRuns =
    "WITH ins AS ("
    "  INSERT INTO runs (run_id, player_id, score, at_ms, week, status, reason, recording)"
    "  SELECT run_id, player_id, score, at_ms, week, status, reason, decode(recording_hex, 'hex')"
    "  FROM import_runs ORDER BY ord"
    "  ON CONFLICT (run_id) DO NOTHING"
    "  RETURNING run_id, player_id, score, at_ms, week, status),"
    " best AS ("
    "  SELECT DISTINCT ON (ins.player_id, b.board) ins.player_id, b.board, ins.score, ins.at_ms, ins.run_id"
    "  FROM ins JOIN players p ON p.id = ins.player_id AND NOT p.banned"
    "  CROSS JOIN LATERAL (VALUES ('all'::text), (ins.week)) AS b (board)"
    "  WHERE ins.status = 'ranked'"
    "  ORDER BY ins.player_id, b.board, ins.score DESC, ins.at_ms, ins.run_id)"
    " INSERT INTO board_entries AS e (player_id, board, score, at_ms, run_id)"
    " SELECT player_id, board, score, at_ms, run_id FROM best " QB_BEATS;
#undef QB_BEATS

// Given to the pool as its setup step. Prepared statements belong to one database session, so a
// connection that replaces a lost one needs all of them again before any method can use it by
// name.
void Prepare(pqxx::connection& conn) {
    for (const auto& [name, sql] : kStatements) conn.prepare(name, sql);
}

// Turns the stored text into the enum. The table's CHECK admits only three words, so the throw is
// reached only if the schema and ParseRunStatus disagree; Run passes the StoreError on unchanged
// and keeps the connection.
RunStatus StatusOf(const pqxx::field& field) {
    const auto status = ParseRunStatus(field.c_str());
    if (!status)
        throw StoreError(std::string("postgres store: a run has the unknown status ") + field.c_str());
    return *status;
}

// Expects id, name, banned and created_at_ms in that order. player_by_token adds its hash as a
// fifth column, after these, so that this function can read its rows as well.
PlayerRecord PlayerOf(const pqxx::row& row) {
    PlayerRecord player;
    player.id = row[0].as<std::string>();
    player.name = row[1].as<std::string>();
    player.banned = row[2].as<bool>();
    player.createdAtMs = row[3].as<int64_t>();
    return player;
}

// Expects run_id, player_id, score, at_ms, status, reason and recording, the order shared by
// find_run, pending_runs and runs_with_play_unread. same_run selects other columns and is unpacked
// by hand in SubmitRun.
RunRecord RunOf(const pqxx::row& row) {
    RunRecord run;
    run.runId = row[0].as<std::string>();
    run.playerId = row[1].as<std::string>();
    run.score = row[2].as<int64_t>();
    run.atMs = row[3].as<int64_t>();
    run.status = StatusOf(row[4]);
    run.reason = row[5].as<std::string>();
    // A bytea arrives in an escaped text form; binarystring turns it back into the raw bytes,
    // which may include zeros. Reading the field as a plain string would return the escaped text
    // instead.
    run.recording = pqxx::binarystring(row[6]).str();
    return run;
}

// (player_id, name, score, at_ms, run_id) rows.
BoardEntry EntryOf(const std::string& board, const pqxx::row& row) {
    // The board is not among the columns, since both callers ask for one board and already know
    // its key.
    BoardEntry entry;
    entry.board = board;
    entry.playerId = row[0].as<std::string>();
    entry.name = row[1].as<std::string>();
    entry.score = row[2].as<int64_t>();
    entry.atMs = row[3].as<int64_t>();
    entry.runId = row[4].as<std::string>();
    return entry;
}

// Rows of (board, score, at_ms, run_id) returned by an upsert into board_entries.
void AddChanges(const pqxx::result& rows, pqxx::row::size_type firstColumn, const std::string& playerId,
                const std::string& name, std::vector<BoardChange>& changes) {
    // firstColumn is where the board column sits: 2 for submit_run, whose rows begin with the
    // stored count and the player's name, and 0 for upsert_entries.
    for (const auto& row : rows) {
        // A null board is the lone row submit_run returns when no entry was improved, so it adds
        // no change.
        if (row[firstColumn].is_null()) continue;
        BoardEntry entry;
        entry.board = row[firstColumn].as<std::string>();
        entry.playerId = playerId;
        entry.name = name;
        entry.score = row[firstColumn + 1].as<int64_t>();
        entry.atMs = row[firstColumn + 2].as<int64_t>();
        entry.runId = row[firstColumn + 3].as<std::string>();
        // Braced initialisers are evaluated left to right, so the board key is copied out before
        // the entry is moved from. Swapping the two would read a moved-from string.
        changes.push_back({entry.board, playerId, std::move(entry)});
    }
}

// The first row of a prepared read through `convert`, or none when it finds no row.
template <class Convert, class... Args>
auto ReadOne(PgPool& pool, const char* what, const char* statement, Convert convert, const Args&... args)
    -> std::optional<decltype(convert(std::declval<const pqxx::row&>()))> {
    using Row = decltype(convert(std::declval<const pqxx::row&>()));
    // The row is converted inside the lambda, while the result that owns it is still alive, so the
    // caller receives plain values. A second run after a broken connection simply reads again,
    // which is why the rerun is allowed.
    return pool.Run(what, PgPool::Rerun::Safe, [&](pqxx::connection& conn) -> std::optional<Row> {
        pqxx::nontransaction tx(conn);
        const auto rows = tx.exec_prepared(statement, args...);
        if (rows.empty()) return std::nullopt;
        return convert(rows[0]);
    });
}

// At most `limit` runs, with recordings, of a prepared read that takes the limit.
std::vector<RunRecord> ReadRuns(PgPool& pool, const char* what, const char* statement, std::size_t limit) {
    // SQL's LIMIT is a signed bigint and rejects negative numbers. A caller asking for the largest
    // size_t gets 9223372036854775807 here, where a bare cast on a 64-bit platform would give -1
    // and make the query fail.
    const auto capped =
        static_cast<int64_t>(std::min<std::size_t>(limit, std::numeric_limits<int64_t>::max()));
    return pool.Run(what, PgPool::Rerun::Safe, [&](pqxx::connection& conn) {
        pqxx::nontransaction tx(conn);
        // Declared inside the lambda so that a rerun starts from an empty list and cannot return
        // the rows of a broken attempt twice.
        std::vector<RunRecord> runs;
        for (const auto& row : tx.exec_prepared(statement, capped)) runs.push_back(RunOf(row));
        return runs;
    });
}

// Needs a real transaction that the caller commits: the advisory lock lasts until the transaction
// ends, so under a nontransaction it would be gone before the insert. Both callers lock the
// player's row before coming here, and keeping that order stops a ban and a removal from
// deadlocking with each other.
void AppendAction(pqxx::transaction_base& tx, const char* action, const std::string& subject, int64_t atMs) {
    // Held to commit, so seq numbers become visible in order and a reader never skips one.
    tx.exec_prepared("lock_actions", kActionLockKey);
    // Without the lock, action 8 could commit before action 7; a reader that had seen 8 would then
    // ask for what follows 8 and miss 7 for good.
    tx.exec_prepared("add_action", std::string(action), subject, atMs);
}

// Brings the database to this program's version in one transaction. PostgreSQL rolls back table
// creation like any other change, so a failure part way leaves the old tables and the old version
// number together.
void CreateSchema(pqxx::connection& conn, const std::string& description) {
    pqxx::work tx(conn);
    // Taken before anything is read or created, so of two servers starting at once the second
    // waits, then finds the version already current and changes nothing.
    tx.exec_params("SELECT pg_advisory_xact_lock($1::bigint)", kSchemaLockKey);
    tx.exec("CREATE TABLE IF NOT EXISTS quillaby_schema (version integer NOT NULL)");
    // max over an empty table still returns one row, holding null, so the indexing is valid on a
    // new database and null is read as version 0.
    const auto stored = tx.exec("SELECT max(version) FROM quillaby_schema")[0][0];
    const int version = stored.is_null() ? 0 : stored.as<int>();
    // The throw leaves the transaction uncommitted, so a database from a newer program is left as
    // it was found.
    if (version > PgStore::kSchemaVersion)
        throw StoreError("postgres store (" + description + "): the database has schema version " +
                         std::to_string(version) + ", newer than this program's " +
                         std::to_string(PgStore::kSchemaVersion) + "; run a newer quillaby-server");
    // Nothing needs creating here; the commit ends the transaction and with it the schema lock.
    if (version == PgStore::kSchemaVersion) {
        tx.commit();
        return;
    }
    // Each step builds on the one before, so the steps run in rising order. A new database at 0
    // runs both lists; one at 1 skips the first and runs the second, which also queues its already
    // ranked and removed runs in plays_unread. A further version needs its own list and test after
    // these.
    if (version < 1)
        for (const char* statement : kSchemaV1) tx.exec(statement);
    if (version < 2)
        for (const char* statement : kSchemaV2) tx.exec(statement);
    // The old number is replaced rather than added to, so the table holds a single row once the
    // transaction commits.
    tx.exec("DELETE FROM quillaby_schema");
    tx.exec_params("INSERT INTO quillaby_schema (version) VALUES ($1::integer)", PgStore::kSchemaVersion);
    tx.commit();
}

// Writes two lower-case digits for each byte, the form that decode(..., 'hex') in kImportRuns
// reads back.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The loop variable is unsigned because a plain char may be negative for bytes of 128 and
    // above, which would index before the digits. Byte 171 gives 171 >> 4 = 10 and 171 & 15 = 11,
    // written as "ab".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

// The pool is built first, in the initialiser list, because the schema step borrows a connection
// from it. An exception from either step leaves no store behind, so a constructed store has its
// tables.
PgStore::PgStore(const std::string& conninfo, std::size_t maxConnections)
    : pool_(std::make_unique<PgPool>(conninfo, Prepare, maxConnections)) {
    pool_->Run("creating the tables", PgPool::Rerun::Never,
               [&](pqxx::connection& conn) { CreateSchema(conn, pool_->Description()); });
}

// A single insert that commits on its own. A repeated id or token hash breaks a unique constraint,
// and the pool reports that as a StoreError.
void PgStore::CreatePlayer(const NewPlayer& player) {
    pool_->Run("creating a player", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        pqxx::nontransaction tx(conn);
        tx.exec_prepared("create_player", player.player.id, player.player.name, player.tokenHash,
                         player.player.banned, player.player.createdAtMs);
    });
}

std::optional<PlayerRecord> PgStore::PlayerByTokenHash(const std::string& tokenHash) {
    // As the SQLite store does: the row the index found is confirmed in constant time.
    auto found = ReadOne(
        *pool_, "finding a token", "player_by_token",
        [](const pqxx::row& row) {
            // The stored hash is copied out beside the player because the row no longer exists
            // once ReadOne returns and the comparison happens.
            return std::pair{PlayerOf(row), row[4].as<std::string>()};
        },
        tokenHash);
    // An unknown token and a failed comparison give the same empty answer. A banned player is
    // still returned, with the flag set, so the caller has to look at it.
    if (!found || !ConstantTimeEqual(found->second, tokenHash)) return std::nullopt;
    return found->first;
}

std::optional<PlayerRecord> PgStore::FindPlayer(const std::string& id) {
    return ReadOne(*pool_, "finding a player", "find_player", PlayerOf, id);
}

// Returns false for an unknown id. Renaming to the current name still returns true, because
// PostgreSQL counts matched rows, not altered values. Board entries hold no name and join to
// players when read, so they need no update.
bool PgStore::RenamePlayer(const std::string& id, const std::string& name) {
    return pool_->Run("renaming a player", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        pqxx::nontransaction tx(conn);
        return tx.exec_prepared("rename_player", id, name).affected_rows() > 0;
    });
}

// Returns false, and records no action, when the player does not exist.
bool PgStore::BanPlayer(const std::string& id, int64_t atMs) {
    return pool_->Run("banning a player", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        // The row lock conflicts with the share lock that submissions and settlements take. One
        // already under way finishes first, and the separate delete below then sees its entries;
        // one that comes later sees the ban and adds none.
        const auto player = tx.exec_prepared("lock_player", id);
        if (player.empty()) return false;
        // A second ban leaves the player as is but is still recorded as an action below.
        if (!player[0][0].as<bool>()) {
            tx.exec_prepared("ban_player", id);
            tx.exec_prepared("delete_player_entries", id);
        }
        AppendAction(tx, "ban", id, atMs);
        tx.commit();
        return true;
    });
}

// Stores the run and updates both boards if its id is new; otherwise reports how it compares with
// the stored run. A banned player's run is stored too, but reaches no board.
SubmitResult PgStore::SubmitRun(const RunRecord& run) {
    const std::string week = WeekBoardKey(run.atMs);
    const pqxx::binarystring recording(run.recording.data(), run.recording.size());
    return pool_->Run("storing a run", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        // No explicit transaction is needed: submit_run does all its writing in one statement, so
        // the run and its entries are committed or dropped together.
        pqxx::nontransaction tx(conn);
        SubmitResult result;
        const auto rows = tx.exec_prepared("submit_run", run.runId, run.playerId, run.score, run.atMs, week,
                                           std::string(RunStatusName(run.status)), run.reason, recording);
        // Each returned row repeats the count, so the first is enough: 1 means the run was
        // inserted, 0 that its id was already taken.
        if (rows.at(0)[0].as<int64_t>() > 0) {
            result.outcome = SubmitOutcome::Stored;
            result.run = run;
            // The name is null when the player is banned. No entry is written in that case either,
            // so the empty name never ends up in a change.
            const std::string name = rows[0][1].is_null() ? std::string() : rows[0][1].as<std::string>();
            AddChanges(rows, 2, run.playerId, name, result.changes);
            return result;
        }
        // A separate statement, so that it sees a row committed while submit_run was waiting on
        // the same id; that statement's own snapshot could not show it.
        const auto stored = tx.exec_prepared("same_run", run.runId, recording);
        if (stored.empty())
            throw StoreError("postgres store: run " + run.runId + " is neither new nor stored");
        const auto& row = stored[0];
        // The answer describes the run as stored, with its original time, status and reason. The
        // recording is only compared in the database, not sent back, so it is not filled in here.
        result.run.runId = run.runId;
        result.run.playerId = row[0].as<std::string>();
        result.run.score = row[1].as<int64_t>();
        result.run.atMs = row[2].as<int64_t>();
        result.run.status = StatusOf(row[3]);
        result.run.reason = row[4].as<std::string>();
        // The time is left out on purpose of the comparison: if 500 points were stored at 1000 and
        // the same recording and score arrive again at 2000, the result is Repeated and carries
        // 1000. With 600 points it would be Conflict.
        const bool same =
            result.run.playerId == run.playerId && result.run.score == run.score && row[5].as<bool>();
        result.outcome = same ? SubmitOutcome::Repeated : SubmitOutcome::Conflict;
        return result;
    });
}

// Moves a pending run to ranked or refused, once. An empty result means the run is unknown or no
// longer pending, and nothing was changed. A run asked to be ranked can still come back refused
// when another run holds its play, so callers must read the status in the result.
std::optional<SettleResult> PgStore::SettleRun(const std::string& runId, RunStatus status,
                                               const std::string& reason, const std::string& play) {
    if (status == RunStatus::Pending)
        throw StoreError("postgres store: a run is settled as ranked or refused");
    return pool_->Run(
        "settling a run", PgPool::Rerun::Never, [&](pqxx::connection& conn) -> std::optional<SettleResult> {
            pqxx::work tx(conn);
            // The player first, as bans and removals lock it, so none of them can deadlock with this.
            const auto player = tx.exec_prepared("lock_pending_run_player", runId);
            if (player.empty()) return std::nullopt;
            // A reason is kept only for a refusal; one passed along with Ranked is dropped, both
            // in the result and in the table.
            SettleResult result{status, status == RunStatus::Refused ? reason : std::string(), {}};
            // The run's row next: a second settlement of the same run waits here and finds it settled.
            const auto settled =
                tx.exec_prepared("settle_run", runId, std::string(RunStatusName(status)), result.reason);
            if (settled.empty()) return std::nullopt;
            const std::string playerId = player[0][0].as<std::string>();
            // Claimed only after the run's own row is settled, so a losing second settlement never
            // takes a play. An empty play skips the claim; no row returned means the digest is
            // already held.
            if (status == RunStatus::Ranked && !play.empty() &&
                tx.exec_prepared("claim_play", play, playerId, runId).empty()) {
                const auto holder = tx.exec_prepared("find_play", play);
                if (holder.empty())
                    throw StoreError("postgres store: play of run " + runId + " neither new nor held");
                // The run was marked ranked a moment ago in this same transaction, so other
                // connections see only the final refusal. The result is changed along with the
                // row, which also keeps the run off the boards below.
                result.status = RunStatus::Refused;
                result.reason = PlayHeldReason(
                    {play, holder[0][0].as<std::string>(), holder[0][1].as<std::string>()}, playerId);
                tx.exec_prepared("refuse_run", runId, result.reason);
            }
            // A banned player's run keeps its ranked status but gets no entry.
            if (result.status == RunStatus::Ranked && !player[0][1].as<bool>()) {
                // The score, time and week come from the stored row through RETURNING, so the week
                // is the one fixed at submission, whatever the date of the settlement.
                const auto rows =
                    tx.exec_prepared("upsert_entries", playerId, settled[0][0].as<int64_t>(),
                                     settled[0][1].as<int64_t>(), runId, settled[0][2].as<std::string>());
                AddChanges(rows, 0, playerId, player[0][2].as<std::string>(), result.changes);
            }
            tx.commit();
            return result;
        });
}

std::optional<PlayRecord> PgStore::FindPlay(const std::string& play) {
    return ReadOne(
        *pool_, "finding a play", "find_play",
        [&](const pqxx::row& row) {
            return PlayRecord{play, row[0].as<std::string>(), row[1].as<std::string>()};
        },
        play);
}

// Oldest first. Reading does not take runs off the list; only KeepPlays does, so calling this
// again before then returns the same batch.
std::vector<RunRecord> PgStore::RunsWithPlayUnread(std::size_t limit) {
    return ReadRuns(*pool_, "listing runs whose plays are unread", "runs_with_play_unread", limit);
}

// Takes pairs of run id and play digest. Keeping the plays and striking the runs off the unread
// list commit together, so an interrupted batch stays listed and can be done again.
void PgStore::KeepPlays(const std::vector<std::pair<std::string, std::string>>& plays) {
    if (plays.empty()) return;
    pool_->Run("keeping plays", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        for (const auto& [runId, play] : plays) {
            // An empty play only marks the run as read. A digest that is already held stays with
            // its holder, so order matters: given (r1, d) and (r2, d), r1 holds d, the second
            // insert does nothing, and both runs leave the list.
            if (!play.empty()) tx.exec_prepared("keep_play", runId, play);
            tx.exec_prepared("play_read", runId);
        }
        tx.commit();
    });
}

std::optional<RunRecord> PgStore::FindRun(const std::string& runId) {
    return ReadOne(*pool_, "finding a run", "find_run", RunOf, runId);
}

// Oldest first, with no claim on what is returned. Two callers may receive the same run; SettleRun
// then lets one of them settle it and gives the other an empty result.
std::vector<RunRecord> PgStore::PendingRuns(std::size_t limit) {
    return ReadRuns(*pool_, "listing pending runs", "pending_runs", limit);
}

// Refuses a run whatever its status and repairs the boards it led for its player. Its row in plays
// stays, so the same play cannot be ranked again under another run. An unknown id gives an empty
// result and no action.
std::optional<RemoveResult> PgStore::RemoveRun(const std::string& runId, const std::string& reason,
                                               int64_t atMs) {
    return pool_->Run(
        "removing a run", PgPool::Rerun::Never, [&](pqxx::connection& conn) -> std::optional<RemoveResult> {
            pqxx::work tx(conn);
            const auto owner = tx.exec_prepared("run_player", runId);
            if (owner.empty()) return std::nullopt;
            RemoveResult result;
            result.playerId = owner[0][0].as<std::string>();
            // The owner had to be looked up before the row could be locked. From here to the
            // commit no submission, settlement or ban of this player can change the entries being
            // recomputed.
            const auto player = tx.exec_prepared("lock_player", result.playerId);
            const std::string name = player.empty() ? std::string() : player[0][1].as<std::string>();
            // Must come before the searches below: they consider only ranked runs, so a run not
            // yet refused would be found again as its own replacement.
            tx.exec_prepared("refuse_run", runId, reason);
            // Lists only boards whose entry is this very run, at most 'all' and its week. If a
            // better run holds an entry, that board needs no change.
            for (const auto& row : tx.exec_prepared("entries_of_run", result.playerId, runId)) {
                const std::string board = row[0].as<std::string>();
                const auto best = board == "all" ? tx.exec_prepared("best_run_all", result.playerId)
                                                 : tx.exec_prepared("best_run_week", result.playerId, board);
                // A change without an entry tells the caller that the player has left the board;
                // it is filled in below when another ranked run takes the place. Removing 900 from
                // a player with 900 and 700 gives an entry of 700; removing the only ranked run
                // leaves it empty.
                BoardChange change{board, result.playerId, std::nullopt};
                if (best.empty()) {
                    tx.exec_prepared("delete_entry", result.playerId, board);
                } else {
                    BoardEntry entry{board,
                                     result.playerId,
                                     name,
                                     best[0][1].as<int64_t>(),
                                     best[0][2].as<int64_t>(),
                                     best[0][0].as<std::string>()};
                    tx.exec_prepared("set_entry", result.playerId, board, entry.score, entry.atMs,
                                     entry.runId);
                    // Moved only after set_entry has used the entry's fields.
                    change.entry = std::move(entry);
                }
                result.changes.push_back(std::move(change));
            }
            AppendAction(tx, "remove-run", runId, atMs);
            tx.commit();
            return result;
        });
}

// Visits the entries in no particular order, since the query has none. The visitor runs while the
// connection and its snapshot are held, so slow work there keeps one pooled connection busy.
void PgStore::ForEachEntry(const std::string& board, const std::function<void(const BoardEntry&)>& visit) {
    // Not run again on a broken connection: `visit` has seen part of the board by then.
    pool_->Run("reading a board", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        // A cursor reads one snapshot in batches without holding the whole board in memory; planned
        // for reading every row, its join is one pass over each table rather than a probe per entry.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(conn);
        tx.exec("SET LOCAL cursor_tuple_fraction = 1.0");
        // A cursor declared without HOLD exists only inside its transaction, so every fetch has to
        // come before the commit.
        tx.exec_params("DECLARE board_entries_cursor NO SCROLL CURSOR FOR "
                       "SELECT e.player_id, p.name, e.score, e.at_ms, e.run_id "
                       "FROM board_entries e JOIN players p ON p.id = e.player_id WHERE e.board = $1::text",
                       board);
        // Only an empty batch ends the loop: 45000 entries take four fetches, of 20000, 20000,
        // 5000 and 0 rows.
        for (;;) {
            const auto rows = tx.exec("FETCH 20000 FROM board_entries_cursor");
            for (const auto& row : rows) visit(EntryOf(board, row));
            if (rows.empty()) break;
        }
        tx.commit();
    });
}

std::optional<BoardEntry> PgStore::FindEntry(const std::string& board, const std::string& playerId) {
    return ReadOne(
        *pool_, "finding a board entry", "find_entry",
        [&](const pqxx::row& row) { return EntryOf(board, row); }, board, playerId);
}

// afterSeq itself is excluded, so a reader passes the last number it has seen to get the next
// page. Gaps are normal, because a rolled-back action uses up its number.
std::vector<OperatorAction> PgStore::ActionsSince(int64_t afterSeq, std::size_t limit) {
    const auto capped =
        static_cast<int64_t>(std::min<std::size_t>(limit, std::numeric_limits<int64_t>::max()));
    return pool_->Run("reading operator actions", PgPool::Rerun::Safe, [&](pqxx::connection& conn) {
        pqxx::nontransaction tx(conn);
        std::vector<OperatorAction> actions;
        for (const auto& row : tx.exec_prepared("actions_since", afterSeq, capped))
            actions.push_back({row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<std::string>(),
                               row[3].as<int64_t>()});
        return actions;
    });
}

// Gives 0 when there are no actions. Identity numbers start at 1, so passing that 0 to
// ActionsSince reads from the very first action.
int64_t PgStore::LastActionSeq() {
    return pool_->Run("reading operator actions", PgPool::Rerun::Safe, [&](pqxx::connection& conn) {
        pqxx::nontransaction tx(conn);
        return tx.exec_prepared("last_action")[0][0].as<int64_t>();
    });
}

StoreStats PgStore::Stats() {
    return pool_->Run("counting", PgPool::Rerun::Safe, [&](pqxx::connection& conn) {
        // One snapshot for all three queries, so the player, run and board counts describe the
        // same moment even while runs are being submitted.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(conn);
        StoreStats stats;
        const auto players = tx.exec_prepared("player_stats")[0];
        stats.players = players[0].as<int64_t>();
        stats.bannedPlayers = players[1].as<int64_t>();
        const auto runs = tx.exec_prepared("run_stats")[0];
        stats.runs = runs[0].as<int64_t>();
        stats.pendingRuns = runs[1].as<int64_t>();
        stats.rankedRuns = runs[2].as<int64_t>();
        stats.refusedRuns = runs[3].as<int64_t>();
        // The query puts 'all' first, because true sorts before false in descending order, and
        // then the weeks by descending key.
        for (const auto& row : tx.exec_prepared("board_stats"))
            stats.boards.emplace_back(row[0].as<std::string>(), row[1].as<int64_t>());
        tx.commit();
        return stats;
    });
}

// Copies straight into the table, all or nothing: one duplicate id or token hash fails the whole
// list.
void PgStore::ImportPlayers(const std::vector<NewPlayer>& players) {
    if (players.empty()) return;
    pool_->Run("importing players", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        pqxx::stream_to copy(tx, "players",
                             std::vector<std::string>{"id", "name", "token_hash", "banned", "created_at_ms"});
        for (const auto& p : players)
            copy << std::make_tuple(p.player.id, p.player.name, p.tokenHash, p.player.banned,
                                    p.player.createdAtMs);
        // Ends the copy and reports its errors. The connection accepts no other command while a
        // copy is open, so this has to come before the commit.
        copy.complete();
        tx.commit();
    });
}

// COPY can neither skip run ids already stored nor update boards, so the runs go into a temporary
// table first and one statement moves them on. Ids already stored are passed over without an
// error, and board changes are not reported.
void PgStore::ImportRuns(const std::vector<RunRecord>& runs) {
    if (runs.empty()) return;
    pool_->Run("importing runs", PgPool::Rerun::Never, [&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        // Dropping the table at commit frees its name for the next import on the same pooled
        // connection; a rollback removes it as well.
        tx.exec(
            "CREATE TEMPORARY TABLE import_runs (ord bigint, run_id text COLLATE \"C\", "
            "player_id text COLLATE \"C\", score bigint, at_ms bigint, week text COLLATE \"C\", status text, "
            "reason text, recording_hex text) ON COMMIT DROP");
        {
            pqxx::stream_to copy(tx, "import_runs",
                                 std::vector<std::string>{"ord", "run_id", "player_id", "score", "at_ms",
                                                          "week", "status", "reason", "recording_hex"});
            // Numbers the runs in the caller's order, which the insert follows, so the first of
            // two runs with the same id in one list is the one kept.
            int64_t ord = 0;
            for (const auto& r : runs)
                copy << std::make_tuple(ord++, r.runId, r.playerId, r.score, r.atMs, WeekBoardKey(r.atMs),
                                        std::string(RunStatusName(r.status)), r.reason, Hex(r.recording));
            copy.complete();
        }
        // Reduces the new runs to one per player and board before the upsert, because ON CONFLICT
        // DO UPDATE fails if a statement touches the same row twice. Ranked runs of 300, 500 and
        // 400 points in one week offer just the 500, to 'all' and to that week.
        tx.exec(kImportRuns);
        tx.commit();
    });
}

// Connects and creates or upgrades the tables before returning, so a bad connection string or a
// database too new for this program throws here, not at first use.
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo) {
    return std::make_unique<PgStore>(conninfo);
}

} // namespace srv
