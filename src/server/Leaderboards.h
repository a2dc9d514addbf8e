#pragma once
// The boards' rank order in memory, so that top lists, "around me" and "my rank" never scan a board:
// each loaded board is an order-statistic tree (a red-black tree whose nodes know their subtree's
// size), and a rank, a position or the next page is O(log n).
//
// The store stays the truth. "all" and the current week are loaded from it at start; a past week is
// loaded when first read and kept among the `cachedPastWeeks` most recently read. Writes reach a
// loaded board through Apply, with the entries the store says it wrote; a board that is not loaded
// ignores them and reads them from the store when it is loaded (a load takes the store's snapshot
// under the exclusive lock, so no write falls between the snapshot and the board).
//
// Two writes for the same player must reach Apply in the order they committed: callers hold
// PlayerLock(player) around the store write and its Apply. Writes for different players need not.
#include "server/Store.h"
#include "server/WriterFirstMutex.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace srv {

struct RankedEntry {
    int64_t rank = 0; // 1 is the top
    std::string playerId;
    std::string name;
    int64_t score = 0;
    int64_t atMs = 0;
};

// A position between two entries: the page after it starts with the first entry below it.
struct Cursor {
    int64_t score = 0;
    int64_t atMs = 0;
    std::string playerId;
};
// "SCORE.AT.PLAYER"; Parse refuses anything else.
std::string FormatCursor(const Cursor& c);
std::optional<Cursor> ParseCursor(std::string_view text);

struct TopPage {
    std::vector<RankedEntry> entries;
    std::optional<Cursor> next; // set when entries follow the last one listed
};

struct RankInfo {
    int64_t rank = 0;
    int64_t of = 0;
    int64_t score = 0;
};

class Leaderboards {
  public:
    Leaderboards(Store& store, std::size_t cachedPastWeeks);
    ~Leaderboards();
    Leaderboards(const Leaderboards&) = delete;
    Leaderboards& operator=(const Leaderboards&) = delete;

    // Loads a board from the store now (start-up: "all" and the current week). Throws StoreError.
    void Load(const std::string& board);

    // `board` is "all" or a week key; boards not loaded are loaded first (StoreError on failure).
    TopPage Top(const std::string& board, const std::optional<Cursor>& after, std::size_t limit);
    // The player's entry with up to k entries above and k below; none when the player has no entry.
    std::optional<std::vector<RankedEntry>> Around(const std::string& board, const std::string& playerId,
                                                   std::size_t k);
    std::optional<RankInfo> Rank(const std::string& board, const std::string& playerId);
    std::size_t Size(const std::string& board);

    // Entries the store wrote (or removed).
    void Apply(const std::vector<BoardChange>& changes);
    void Rename(const std::string& playerId, const std::string& name);
    // Takes the player off every loaded board (a ban).
    void DropPlayer(const std::string& playerId);
    // Reads the player's entries of every loaded board again from the store (after another
    // process changed them).
    void ReloadPlayer(const std::string& playerId);

    std::mutex& PlayerLock(const std::string& playerId);
    std::vector<std::string> LoadedBoards();

  private:
    struct Board;
    using Id = uint32_t;

    Board* Find(const std::string& board); // under the lock; touches the board's last use
    Board& LoadLocked(const std::string& board);
    Id Intern(const std::string& playerId, const std::string& name);
    std::optional<Id> Lookup(const std::string& playerId) const;
    void PutLocked(Board& b, Id id, int64_t score, int64_t atMs);
    void EraseLocked(Board& b, Id id);
    RankedEntry EntryAt(const Board& b, int64_t rank, const void* key) const;
    template <class Read> auto Read(const std::string& board, Read&& read);

    Store& _store;
    std::size_t _cachedPastWeeks;
    WriterFirstMutex _lock;
    // Player ids and names by interned id. A deque never moves its elements, so keys and the index
    // may point at the ids.
    std::deque<std::string> _ids;
    std::vector<std::string> _names;
    std::unordered_map<std::string_view, Id> _index;
    std::map<std::string, std::unique_ptr<Board>> _boards;
    uint64_t _uses = 0;
    static constexpr std::size_t kPlayerLocks = 256;
    std::unique_ptr<std::mutex[]> _playerLocks;
};

} // namespace srv
