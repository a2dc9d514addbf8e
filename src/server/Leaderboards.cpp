/*
 * Keeps each loaded board as a ranked tree plus an array of entries indexed by player number, and
 * answers rank queries from them. Player ids are interned once into numbers shared by all boards;
 * the array gives a player's score and time, from which the exact tree key is rebuilt to find or
 * erase the node. Queries pass through Read, which runs them under the shared lock, or loads the
 * board under the exclusive one. Changes take the exclusive lock and go through PutLocked and
 * EraseLocked, which keep tree and array in step.
 */
#include "server/Leaderboards.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>
#include <charconv>
#include <functional>

namespace srv {
namespace {

constexpr int64_t kAbsent = -1; // scores are never negative

// The order compares the text behind `id`, not the pointer, so a search key may point at a string
// outside the board, as Top does with a cursor. `index` takes no part in the order.
struct Key {
    int64_t score;
    int64_t atMs;
    const std::string* id;
    uint32_t index; // the interned id, so that listing an entry needs no lookup
};

// Higher score first, then the earlier time, then the smaller player id.
struct KeyOrder {
    bool operator()(const Key& a, const Key& b) const {
        if (a.score != b.score) return a.score > b.score;
        if (a.atMs != b.atMs) return a.atMs < b.atMs;
        return *a.id < *b.id;
    }
};

using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, KeyOrder, __gnu_pbds::rb_tree_tag,
                              __gnu_pbds::tree_order_statistics_node_update>;

// The dot is not allowed, as it separates the parts of a cursor.
bool IdChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool ParseInt(std::string_view text, int64_t& out) {
    // 19 digits is the length of INT64_MAX. A larger number of that length, such as
    // 9999999999999999999, passes this test but makes from_chars report an error.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

} // namespace

std::string FormatCursor(const Cursor& c) {
    return std::to_string(c.score) + "." + std::to_string(c.atMs) + "." + c.playerId;
}

// For "50.700.ann" the dots are at 2 and 6, giving score 50, time 700 and player "ann". A further
// dot would fall into the id and be refused there.
std::optional<Cursor> ParseCursor(std::string_view text) {
    const size_t a = text.find('.');
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = text.find('.', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    Cursor c;
    if (!ParseInt(text.substr(0, a), c.score) || !ParseInt(text.substr(a + 1, b - a - 1), c.atMs))
        return std::nullopt;
    const std::string_view id = text.substr(b + 1);
    if (id.empty() || id.size() > 64 || !std::all_of(id.begin(), id.end(), IdChar)) return std::nullopt;
    c.playerId = id;
    return c;
}

// A player has a node in `tree` exactly when their slot in `entries` is not kAbsent, and both hold
// the same score and time. Change them only together, or the node can no longer be found.
struct Leaderboards::Board {
    Tree tree;
    // By interned id: the player's score and time on this board, kAbsent when they have none.
    std::vector<std::pair<int64_t, int64_t>> entries;
    uint64_t lastUse = 0;

    std::optional<std::pair<int64_t, int64_t>> Of(Id id) const {
        // The array can be shorter than the list of interned ids, since a player interned for
        // another board does not grow this one.
        if (id >= entries.size() || entries[id].first == kAbsent) return std::nullopt;
        return entries[id];
    }
};

Leaderboards::Leaderboards(Store& store, std::size_t cachedPastWeeks)
    : _store(store), _cachedPastWeeks(cachedPastWeeks), _playerLocks(new std::mutex[kPlayerLocks]) {}

Leaderboards::~Leaderboards() = default;

// Players are spread over a fixed set of mutexes by hash, so two players can share one. A thread
// holding one player's lock must therefore not take a second player's: it could be the same mutex,
// which is not recursive.
std::mutex& Leaderboards::PlayerLock(const std::string& playerId) {
    return _playerLocks[std::hash<std::string>{}(playerId) % kPlayerLocks];
}

// Needs the exclusive lock. The number is the position in both `_ids` and `_names`, and ids are
// not removed, so it stays valid after a player leaves a board. A known player gets the new name,
// which then shows on every board.
Leaderboards::Id Leaderboards::Intern(const std::string& playerId, const std::string& name) {
    auto found = _index.find(playerId);
    if (found != _index.end()) {
        _names[found->second] = name;
        return found->second;
    }
    const Id id = Id(_ids.size());
    _ids.push_back(playerId);
    _names.push_back(name);
    // The map's key is only a view, so it must be taken from the stored copy and not from the
    // parameter.
    _index.emplace(_ids.back(), id);
    return id;
}

std::optional<Leaderboards::Id> Leaderboards::Lookup(const std::string& playerId) const {
    auto found = _index.find(playerId);
    if (found == _index.end()) return std::nullopt;
    return found->second;
}

void Leaderboards::PutLocked(Board& b, Id id, int64_t score, int64_t atMs) {
    // The old node has to go first: its key holds the old score, so a player moving from 50 to 80
    // would otherwise be listed twice.
    EraseLocked(b, id);
    // Grows to cover every player interned so far, which saves resizing for each one. New slots
    // must be marked kAbsent because 0 is a valid score.
    if (b.entries.size() <= id) b.entries.resize(std::max<size_t>(id + 1, _ids.size()), {kAbsent, 0});
    b.entries[id] = {score, atMs};
    b.tree.insert(Key{score, atMs, &_ids[id], id});
}

void Leaderboards::EraseLocked(Board& b, Id id) {
    auto old = b.Of(id);
    if (!old) return;
    // The key is rebuilt from the array, so the slot may be cleared only after the node is erased.
    b.tree.erase(Key{old->first, old->second, &_ids[id], id});
    b.entries[id] = {kAbsent, 0};
}

// Null means the board is not loaded, not that it is empty.
Leaderboards::Board* Leaderboards::Find(const std::string& board) {
    auto found = _boards.find(board);
    return found == _boards.end() ? nullptr : found->second.get();
}

Leaderboards::Board& Leaderboards::LoadLocked(const std::string& board) {
    if (Board* b = Find(board)) return *b;
    auto fresh = std::make_unique<Board>();
    // The board is filled before it enters `_boards`, so if the store throws, no half-loaded board
    // is left behind.
    _store.ForEachEntry(board, [&](const BoardEntry& e) {
        const Id id = Intern(e.playerId, e.name);
        PutLocked(*fresh, id, e.score, e.atMs);
    });
    fresh->lastUse = ++_uses;
    Board& b = *fresh;
    _boards[board] = std::move(fresh);
    // Past weeks beyond the cache's size go, least recently read first; "all" always stays.
    std::vector<std::pair<uint64_t, std::string>> weeks;
    for (auto& [key, value] : _boards)
        if (key != "all") weeks.emplace_back(value->lastUse, key);
    // One week more than the setting is kept. With a setting of 2 and four weeks loaded, one is
    // erased. The board just loaded carries the highest stamp and sorts last, so the reference
    // returned below stays valid.
    if (weeks.size() > _cachedPastWeeks + 1) {
        std::sort(weeks.begin(), weeks.end());
        for (size_t i = 0; i < weeks.size() - _cachedPastWeeks - 1; ++i) _boards.erase(weeks[i].second);
    }
    return b;
}

void Leaderboards::Load(const std::string& board) {
    std::unique_lock hold(_lock);
    LoadLocked(board);
}

// The callback runs with the lock held, so it must return copies and must not call anything that
// takes `_lock` again.
template <class ReadFn> auto Leaderboards::Read(const std::string& board, ReadFn&& read) {
    {
        std::shared_lock hold(_lock);
        if (Board* b = Find(board)) {
            // A relaxed stamp is enough for choosing which past week to forget.
            __atomic_store_n(&b->lastUse, __atomic_add_fetch(&_uses, 1, __ATOMIC_RELAXED), __ATOMIC_RELAXED);
            return read(*b);
        }
    }
    // Another thread may have loaded the board between the two locks; LoadLocked looks again
    // before reading the store. Running the callback under this same lock keeps a later load from
    // evicting the board first.
    std::unique_lock hold(_lock);
    return read(LoadLocked(board));
}

// `keyPtr` must point to a Key, a type the header cannot name. The strings are copied, so the
// result outlives the lock.
RankedEntry Leaderboards::EntryAt(const Board&, int64_t rank, const void* keyPtr) const {
    const Key& key = *static_cast<const Key*>(keyPtr);
    return RankedEntry{rank, *key.id, _names[key.index], key.score, key.atMs};
}

TopPage Leaderboards::Top(const std::string& board, const std::optional<Cursor>& after, std::size_t limit) {
    return Read(board, [&](Board& b) {
        TopPage page;
        auto it = b.tree.begin();
        int64_t rank = 1;
        if (after) {
            const Key k{after->score, after->atMs, &after->playerId, 0};
            // The cursor's entry need not exist any more. On scores 90, 80, 70 with a cursor at
            // 80, one key sorts before it, so rank starts at 2 and becomes 3 because 80 is still
            // there; 70 is listed as 3. Had 80 been removed, 70 would be listed as 2.
            it = b.tree.upper_bound(k);
            rank = int64_t(b.tree.order_of_key(k)) + 1;
            if (b.tree.find(k) != b.tree.end()) ++rank;
        }
        for (; it != b.tree.end() && page.entries.size() < limit; ++it, ++rank)
            page.entries.push_back(EntryAt(b, rank, &*it));
        // With a limit of 0 there is no last entry to point at, so `next` stays unset even when
        // entries exist.
        if (it != b.tree.end() && !page.entries.empty()) {
            const RankedEntry& last = page.entries.back();
            page.next = Cursor{last.score, last.atMs, last.playerId};
        }
        return page;
    });
}

std::optional<std::vector<RankedEntry>> Leaderboards::Around(const std::string& board,
                                                             const std::string& playerId, std::size_t k) {
    return Read(board, [&](Board& b) -> std::optional<std::vector<RankedEntry>> {
        auto id = Lookup(playerId);
        auto at = id ? b.Of(*id) : std::nullopt;
        if (!at) return std::nullopt;
        const size_t position = b.tree.order_of_key(Key{at->first, at->second, &_ids[*id], *id});
        // Positions are unsigned and start at 0, so the subtraction is guarded against wrapping.
        // At position 1 with k = 3 the list covers positions 0 to 4, ranks 1 to 5; what is lacking
        // above is not made up below.
        const size_t first = position > k ? position - k : 0;
        std::vector<RankedEntry> out;
        auto it = b.tree.find_by_order(first);
        for (size_t i = first; it != b.tree.end() && i <= position + k; ++i, ++it)
            out.push_back(EntryAt(b, int64_t(i) + 1, &*it));
        return out;
    });
}

std::optional<RankInfo> Leaderboards::Rank(const std::string& board, const std::string& playerId) {
    return Read(board, [&](Board& b) -> std::optional<RankInfo> {
        // An unknown player and one without an entry on this board both give none.
        auto id = Lookup(playerId);
        auto at = id ? b.Of(*id) : std::nullopt;
        if (!at) return std::nullopt;
        const size_t position = b.tree.order_of_key(Key{at->first, at->second, &_ids[*id], *id});
        return RankInfo{int64_t(position) + 1, int64_t(b.tree.size()), at->first};
    });
}

std::size_t Leaderboards::Size(const std::string& board) {
    return Read(board, [](Board& b) { return b.tree.size(); });
}

void Leaderboards::Apply(const std::vector<BoardChange>& changes) {
    if (changes.empty()) return;
    // One lock spans the whole batch, so a reader never sees only part of it.
    std::unique_lock hold(_lock);
    for (const BoardChange& c : changes) {
        Board* b = Find(c.board);
        if (!b) continue; // read from the store when it is loaded
        // No entry means the player was removed from that board; a player never interned has
        // nothing to erase.
        if (c.entry) {
            PutLocked(*b, Intern(c.playerId, c.entry->name), c.entry->score, c.entry->atMs);
        } else if (auto id = Lookup(c.playerId)) {
            EraseLocked(*b, *id);
        }
    }
}

void Leaderboards::Rename(const std::string& playerId, const std::string& name) {
    std::unique_lock hold(_lock);
    // Names play no part in the order, so no tree changes.
    if (auto id = Lookup(playerId)) _names[*id] = name;
}

void Leaderboards::DropPlayer(const std::string& playerId) {
    std::unique_lock hold(_lock);
    auto id = Lookup(playerId);
    if (!id) return;
    // Only the entries go; the interned id and name remain for a later Apply.
    for (auto& [key, b] : _boards) EraseLocked(*b, *id);
}

void Leaderboards::ReloadPlayer(const std::string& playerId) {
    std::vector<BoardChange> changes;
    // The store is read without holding `_lock`, which Apply takes itself. A board evicted
    // meanwhile is skipped there, and a lookup that finds no entry takes the player off the board.
    for (const std::string& board : LoadedBoards())
        changes.push_back({board, playerId, _store.FindEntry(board, playerId)});
    Apply(changes);
}

std::vector<std::string> Leaderboards::LoadedBoards() {
    std::shared_lock hold(_lock);
    std::vector<std::string> out;
    for (auto& [key, b] : _boards) out.push_back(key);
    return out;
}

} // namespace srv
