#pragma once
// The leaderboard's durable store: players with their token hashes, bans, runs and each board's best
// entry per player. Two implementations (SQLite, PostgreSQL) keep the same contract, and the same
// store tests run against both.
//
// Boards. "all" holds every player's best ranked run; a week board, keyed "week-YYYY-Www" (the ISO
// week of the run's time, weeks starting Monday 00:00 UTC, see Week.h), holds the best ranked run of
// that week. A run counts for exactly two boards: "all" and WeekBoardKey(run.atMs). The store
// derives them itself; callers never name the boards a run goes to.
//
// Order and "best". Entries order by score, higher first; on equal scores the earlier time (atMs)
// ranks higher; on equal times the smaller player id. A run beats a board entry when it is higher in
// that order (higher score, or equal score and earlier time): a later run with the same score never
// replaces an entry. A player has at most one entry per board.
//
// Transactions. Every call that writes is one transaction: it commits all its writes or none, and
// it has committed when the call returns (SQLite: WAL, synchronous=FULL). Writes from several
// threads and several processes (an operator's --ban while the server runs) are serialised by the
// store; every call may be made from any thread.
//
// Times are milliseconds since 1970-01-01 UTC, supplied by the caller: the store never reads a
// clock. Database failures throw StoreError, whose message names the store and what failed; bad
// arguments are the caller's to refuse before calling (ids, names and scores are already checked).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace srv {

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PlayerRecord {
    std::string id;
    std::string name;
    bool banned = false;
    int64_t createdAtMs = 0;
};

// A new player: the record and the SHA-256 of its token as 64 lower-case hex digits. The token itself
// never reaches the store.
struct NewPlayer {
    PlayerRecord player;
    std::string tokenHash;
};

enum class RunStatus { Pending, Ranked, Refused };
// "pending", "ranked", "refused": the API's words and the stored ones.
const char* RunStatusName(RunStatus status);
std::optional<RunStatus> ParseRunStatus(std::string_view name);

struct RunRecord {
    std::string runId;
    std::string playerId;
    int64_t score = 0; // 0 .. INT32_MAX
    int64_t atMs = 0;  // when the server accepted it: the time its board entries carry
    RunStatus status = RunStatus::Pending;
    std::string reason; // why it was refused; empty otherwise
    std::string recording;
};

struct BoardEntry {
    std::string board;
    std::string playerId;
    std::string name; // the player's current name
    int64_t score = 0;
    int64_t atMs = 0;
    std::string runId; // the run this entry came from
};

// What a write did to one board: the player's entry as it now is, or none when it was removed.
struct BoardChange {
    std::string board;
    std::string playerId;
    std::optional<BoardEntry> entry;
};

enum class SubmitOutcome {
    Stored,   // a new run, written
    Repeated, // the same run_id, player, score and recording again: nothing written
    Conflict, // the run_id is taken by a different run (another player, score or recording)
};

struct SubmitResult {
    SubmitOutcome outcome = SubmitOutcome::Stored;
    // Stored: the run as written. Repeated and Conflict: the run already stored, recording left empty.
    RunRecord run;
    std::vector<BoardChange> changes;
};

// The play a verified run replayed (its verifier's digest of the recording: the same for the same
// input resent under another header) and the run that holds it. A play is held by one run only, the
// first ranked with it, for good: removing that run keeps it held.
struct PlayRecord {
    std::string digest;
    std::string playerId;
    std::string runId;
};

// Why a run is refused when `holder` has its play: another player's run, or this player's own under
// another run_id.
std::string PlayHeldReason(const PlayRecord& holder, const std::string& playerId);

struct SettleResult {
    RunStatus status = RunStatus::Refused; // as stored: Refused when the play was held
    std::string reason;
    std::vector<BoardChange> changes;
};

struct RemoveResult {
    std::string playerId;
    std::vector<BoardChange> changes;
};

// An operator's action, kept in order so a running server (which holds board orders in memory) can
// apply what another process wrote: "ban" with a player id, "remove-run" with a run id.
struct OperatorAction {
    int64_t seq = 0;
    std::string action;
    std::string subject;
    int64_t atMs = 0;
};

struct StoreStats {
    int64_t players = 0;
    int64_t bannedPlayers = 0;
    int64_t runs = 0;
    int64_t pendingRuns = 0;
    int64_t rankedRuns = 0;
    int64_t refusedRuns = 0;
    // Every board with at least one entry and its entry count, "all" first, then weeks newest first.
    std::vector<std::pair<std::string, int64_t>> boards;
};

class Store {
  public:
    virtual ~Store() = default;

    // "sqlite" or "postgres" (the health route says it).
    virtual std::string Kind() const = 0;

    // --- players
    // Writes a new player. Throws StoreError when the id or the token hash is taken (ids and tokens
    // are random: a clash is a fault, not an input).
    virtual void CreatePlayer(const NewPlayer& player) = 0;
    // The player whose token hashes to `tokenHash`, banned or not; none when no player has it. The
    // row found by the hash's index is confirmed with ConstantTimeEqual (Crypto.h) on the stored hash.
    virtual std::optional<PlayerRecord> PlayerByTokenHash(const std::string& tokenHash) = 0;
    virtual std::optional<PlayerRecord> FindPlayer(const std::string& id) = 0;
    // Sets the name; board entries show the new name at once. False when there is no such player.
    virtual bool RenamePlayer(const std::string& id, const std::string& name) = 0;
    // Marks the player banned, deletes all their board entries (runs are kept, for the record) and
    // appends a "ban" action, in one transaction. Banning a banned player changes nothing but still
    // returns true. False when there is no such player. Runs of a banned player never rank.
    virtual bool BanPlayer(const std::string& id, int64_t atMs) = 0;

    // --- runs
    // Stores a run under its run_id, idempotently (see SubmitOutcome). When the run is stored with
    // status Ranked and its player is not banned, each of its two boards takes it where it beats the
    // player's entry (or the player has none); `changes` lists the entries written. A Pending run
    // touches no board until SetRunStatus; a Refused one never does. One transaction.
    virtual SubmitResult SubmitRun(const RunRecord& run) = 0;
    // Settles a pending run: Ranked (boards as in SubmitRun) or Refused with `reason`. None when the
    // run does not exist or is no longer pending (settled twice, or removed meanwhile), and then
    // nothing is written. One transaction.
    //
    // A run settled Ranked with a `play` (not empty) holds it from then on; when another run holds it
    // already, the run is stored Refused with PlayHeldReason instead. A unique key on the play decides
    // between processes settling the same play at once. A run that SubmitRun stores as Ranked holds
    // no play (runs an immediate verifier ranks as sent have none).
    virtual std::optional<SettleResult> SettleRun(const std::string& runId, RunStatus status,
                                                  const std::string& reason, const std::string& play) = 0;
    // SettleRun without a play; its board changes.
    std::optional<std::vector<BoardChange>> SetRunStatus(const std::string& runId, RunStatus status,
                                                         const std::string& reason);
    // The run holding `play`; none when no run does.
    virtual std::optional<PlayRecord> FindPlay(const std::string& play) = 0;
    // Runs ranked (or ranked, then removed) in a database of the schema before plays were kept, whose
    // plays are still to be read from their recordings: oldest first (atMs, then run id), at most
    // `limit`, with recordings. Empty once KeepPlays has had them all.
    virtual std::vector<RunRecord> RunsWithPlayUnread(std::size_t limit) = 0;
    // Each (run id, play) read: the run holds the play unless another run does already (an empty
    // play holds none), and leaves RunsWithPlayUnread. One transaction.
    virtual void KeepPlays(const std::vector<std::pair<std::string, std::string>>& plays) = 0;
    // The run, with its recording; none when unknown.
    virtual std::optional<RunRecord> FindRun(const std::string& runId) = 0;
    // Pending runs, oldest (atMs, then run id) first, at most `limit`, with their recordings: the
    // server queues them again for verification when it starts.
    virtual std::vector<RunRecord> PendingRuns(std::size_t limit) = 0;
    // Takes a run off the boards: the run becomes Refused with `reason` (so the same run_id cannot be
    // submitted again; a play it holds stays held) and every board entry that came from it falls back
    // to the player's best remaining ranked run for that board (for a week board: ranked runs of that
    // week), or is deleted when none is left. Appends a "remove-run" action. One transaction. None
    // when there is no such run; removing a run twice returns the player with no changes.
    virtual std::optional<RemoveResult> RemoveRun(const std::string& runId, const std::string& reason,
                                                  int64_t atMs) = 0;

    // --- boards
    // Calls `visit` for every entry of `board` (in no particular order), names filled in: the server
    // rebuilds its in-memory order from this at start. A consistent snapshot of one moment.
    virtual void ForEachEntry(const std::string& board,
                              const std::function<void(const BoardEntry&)>& visit) = 0;
    virtual std::optional<BoardEntry> FindEntry(const std::string& board, const std::string& playerId) = 0;

    // --- operators
    // Actions with seq > `afterSeq`, in seq order, at most `limit`.
    virtual std::vector<OperatorAction> ActionsSince(int64_t afterSeq, std::size_t limit) = 0;
    // The highest seq so far (0 when there is none).
    virtual int64_t LastActionSeq() = 0;
    virtual StoreStats Stats() = 0;

    // --- bulk loading, for benchmarks and tests: the same rules as CreatePlayer and SubmitRun, many
    // at once, each call one transaction. Runs whose run_id is already stored are skipped.
    virtual void ImportPlayers(const std::vector<NewPlayer>& players) = 0;
    virtual void ImportRuns(const std::vector<RunRecord>& runs) = 0;
};

// Both stores keep a schema version and bring a database of an earlier version up to theirs when they
// open it; one of a newer version is refused (StoreError naming both versions).
//
// Opens (creating if needed) the SQLite store in the file `path`; its folder must exist.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
// Connects to PostgreSQL with a libpq connection string and creates the tables if missing.
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo);
// "sqlite:PATH" or "postgres:CONNINFO". Throws StoreError naming the URL when it is neither.
std::unique_ptr<Store> OpenStore(const std::string& url);

} // namespace srv
