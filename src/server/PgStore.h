#pragma once
// The leaderboard store on PostgreSQL (15): the Store contract over a small connection pool. What
// callers send reaches the database only as bound parameters (or COPY data, for bulk imports); the
// statements that repeat are prepared on every connection.
//
// Tables: players (token hashes unique), runs (keyed by run_id, with the ISO week they count for),
// board_entries (one per board and player), operator_actions and plays (the play of each ranked run,
// unique, so of two servers settling the same play at once the second waits on the key and refuses). Board
// order is an index (board, -score, at_ms, player_id), so a board's top and a count of the entries ahead of
// one are index range scans. A player's best remaining run, wanted when a run is removed, comes from a
// partial index over ranked runs by (player, week, order): the first of a range for a week, the best
// of the player's range for all time. Ids sort bytewise (collation "C"), as in SQLite.
//
// A submission is one statement (the run, the ban check and both boards' upserts), so it costs one
// round trip and is atomic without an explicit transaction. Writes that read before they write
// lock the player's row first (share for runs, update for bans and removals), so they serialise per
// player without deadlocks; operator actions take a lock so that their seq numbers commit in order.
#include "server/PgPool.h"
#include "server/Store.h"

#include <memory>
#include <string>

namespace srv {

class PgStore final : public Store {
  public:
    // Connects, and creates the tables if the database has none (throws StoreError when it holds a
    // newer schema than this program knows).
    explicit PgStore(const std::string& conninfo,
                     std::size_t maxConnections = PgPool::kDefaultMaxConnections);

    std::string Kind() const override { return "postgres"; }

    void CreatePlayer(const NewPlayer& player) override;
    std::optional<PlayerRecord> PlayerByTokenHash(const std::string& tokenHash) override;
    std::optional<PlayerRecord> FindPlayer(const std::string& id) override;
    bool RenamePlayer(const std::string& id, const std::string& name) override;
    bool BanPlayer(const std::string& id, int64_t atMs) override;

    SubmitResult SubmitRun(const RunRecord& run) override;
    std::optional<SettleResult> SettleRun(const std::string& runId, RunStatus status,
                                          const std::string& reason, const std::string& play) override;
    std::optional<PlayRecord> FindPlay(const std::string& play) override;
    std::vector<RunRecord> RunsWithPlayUnread(std::size_t limit) override;
    void KeepPlays(const std::vector<std::pair<std::string, std::string>>& plays) override;
    std::optional<RunRecord> FindRun(const std::string& runId) override;
    std::vector<RunRecord> PendingRuns(std::size_t limit) override;
    std::optional<RemoveResult> RemoveRun(const std::string& runId, const std::string& reason,
                                          int64_t atMs) override;

    void ForEachEntry(const std::string& board, const std::function<void(const BoardEntry&)>& visit) override;
    std::optional<BoardEntry> FindEntry(const std::string& board, const std::string& playerId) override;

    std::vector<OperatorAction> ActionsSince(int64_t afterSeq, std::size_t limit) override;
    int64_t LastActionSeq() override;
    StoreStats Stats() override;

    void ImportPlayers(const std::vector<NewPlayer>& players) override;
    void ImportRuns(const std::vector<RunRecord>& runs) override;

    // The schema version this program writes.
    static constexpr int kSchemaVersion = 2;
    std::size_t OpenConnections() { return pool_->OpenConnections(); }

  private:
    std::unique_ptr<PgPool> pool_;
};

} // namespace srv
