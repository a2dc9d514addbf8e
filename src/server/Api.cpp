/*
 * Answers the leaderboard's HTTP requests: it turns a parsed request into a status and a JSON
 * body, with the store keeping the records and the boards giving the rankings. Handle limits the
 * caller's address, decodes the query, picks a route by path and then checks the method. Signed-in
 * writes go through ReadSignedWrite before their own fields are read. Changes that touch both the
 * store and the boards are made under the player's lock, so the two see them in the same order.
 * FollowOperatorActions brings bans and run removals recorded in the store over to the boards.
 */
#include "server/Api.h"

#include "server/Crypto.h"
#include "server/JsonBody.h"
#include "server/PlayerName.h"
#include "server/ServerLog.h"
#include "server/Week.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace srv {
namespace {

using json = nlohmann::ordered_json;

constexpr int64_t kMaxScore = 2147483647;
constexpr size_t kMaxRunId = 64;
constexpr size_t kTokenHexDigits = 64;
constexpr size_t kPlayerIdHexDigits = 32;

ApiResponse Json(int status, const json& body) {
    // The replace handler matters because names and messages can carry bytes that are not valid
    // UTF-8; the default handler would throw here instead of answering.
    return {status, body.dump(-1, ' ', false, json::error_handler_t::replace), 0, {}};
}

ApiResponse Error(int status, const std::string& message) { return {status, ErrorBody(message), 0, {}}; }

ApiResponse TooMany(int64_t retryAfter, const std::string& what) {
    ApiResponse r = Error(429, what);
    r.retryAfterSeconds = retryAfter;
    return r;
}

bool IdText(std::string_view s, size_t maxLength) {
    // The ranges are spelled out so that the result does not depend on the locale and non-ASCII
    // letters are refused.
    return !s.empty() && s.size() <= maxLength && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
               c == '_';
    });
}

bool LowerHex(std::string_view s, size_t length) {
    // Upper-case digits are refused: the token is hashed as text, so another spelling would give
    // another hash.
    return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Cuts "/v1/boards/all/top" into "v1", "boards", "all", "top". A trailing slash adds an empty last
// part, so "/v1/health/" has three parts and matches no route. A path without a leading slash
// gives no parts. The parts are views into `path`, which must outlive them.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 1;
    if (path.empty() || path[0] != '/') return parts;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The query's parameters, each at most once and each one of `allowed`.
bool CheckParams(const ApiRequest& r, std::initializer_list<std::string_view> allowed, std::string& error) {
    for (auto it = r.params.begin(); it != r.params.end(); ++it) {
        bool known = false;
        for (std::string_view a : allowed) known = known || it->first == a;
        // The name comes from the client, so it is cut to 32 bytes and escaped to plain ASCII
        // before it goes into the message. The JSON quotes around it are then exchanged for single
        // ones.
        const std::string quoted =
            json(it->first.substr(0, 32)).dump(-1, ' ', true, json::error_handler_t::replace);
        const std::string shown = "'" + quoted.substr(1, quoted.size() - 2) + "'";
        if (!known) {
            error = "unknown parameter " + shown;
            return false;
        }
        if (r.params.count(it->first) > 1) {
            error = "parameter " + shown + " given more than once";
            return false;
        }
    }
    return true;
}

// A whole-number parameter in [min, max], or `fallback` when absent.
std::optional<int64_t> IntParam(const ApiRequest& r, const std::string& key, int64_t min, int64_t max,
                                int64_t fallback, std::string& error) {
    auto found = r.params.find(key);
    if (found == r.params.end()) return fallback;
    const std::string& text = found->second;
    int64_t value = 0;
    // from_chars takes no leading space or plus sign and reports overflow through `ec`. Comparing
    // `end` with the end of the text refuses leftovers such as "12x".
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        error = "parameter '" + key + "' must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return std::nullopt;
    }
    return value;
}

json EntryJson(const RankedEntry& e) {
    // The json type here keeps insertion order, so the fields are written out in the order listed.
    return {{"rank", e.rank},
            {"player", e.playerId},
            {"name", e.name},
            {"score", e.score},
            {"at", IsoTime(e.atMs)}};
}

json EntriesJson(const std::vector<RankedEntry>& entries) {
    json list = json::array();
    for (const RankedEntry& e : entries) list.push_back(EntryJson(e));
    return list;
}

} // namespace

std::string ErrorBody(const std::string& message) {
    return json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

Api::Api(Store& store, Leaderboards& boards, RunVerifier& verifier, VerifyQueue* verify,
         const ServerConfig& config, std::function<int64_t()> now)
    : _store(store), _boards(boards), _verifier(verifier), _verify(verify), _config(config),
      _now(std::move(now)), _perAddress(config.limits.addressRate, config.limits.addressBurst),
      _submits(config.limits.submitRate, config.limits.submitBurst),
      _creates(config.limits.createRate, config.limits.createBurst) {}

// Appends the decoded text to `out` and returns false at the first bad escape, leaving in `out`
// what was decoded before it. '+' becomes a space only when asked, as in a query.
bool PercentDecode(std::string_view in, bool plusIsSpace, std::string& out) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+' && plusIsSpace) {
            out += ' ';
        } else if (in[i] == '%') {
            // Two digits must follow the sign: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65,
            // the letter A.
            if (i + 2 >= in.size()) return false;
            const int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

// Splits on '&' and the first '=' before decoding, so an escaped "%26" or "%3D" stays part of a
// name or value. Empty pairs are skipped and a name without '=' gets an empty value: "a=1&&b"
// gives a = "1" and b = "". Repeated names are all kept, which is what lets CheckParams notice
// them.
bool ParseQuery(std::string_view query, std::multimap<std::string, std::string>& params) {
    auto decode = [](std::string_view in, std::string& out) { return PercentDecode(in, true, out); };
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        const size_t amp = query.find('&', start);
        const std::string_view pair =
            query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            std::string key, value;
            if (!decode(pair.substr(0, eq), key)) return false;
            if (eq != std::string_view::npos && !decode(pair.substr(eq + 1), value)) return false;
            params.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return true;
}

// Takes the request by value because it fills in `params` itself. Only StoreError is turned into
// an answer here; other exceptions pass to the caller.
ApiResponse Api::Handle(ApiRequest r) {
    try {
        int64_t retry = 0;
        // Comes before any parsing, so malformed requests and unknown routes use up the address's
        // allowance too.
        if (!_perAddress.Allow(r.remote, SteadyMs(), retry))
            return TooMany(retry, "too many requests from this address");

        r.params.clear();
        if (!ParseQuery(r.query, r.params)) return Error(400, "the query has a bad %-escape");
        const auto parts = Split(r.path);
        // From here on parts[1] exists, which the route tests below rely on.
        if (parts.size() < 2 || parts[0] != "v1") return Error(404, "no such route");
        // Runs once the path has matched, so a known path with the wrong method gets 405 and the
        // method it accepts, while an unknown path gets 404.
        auto only = [&](const char* method, auto&& handler) -> ApiResponse {
            if (r.method != method) {
                ApiResponse out = Error(405, "method not allowed here");
                out.allow = method;
                return out;
            }
            return handler();
        };
        if (parts.size() == 2 && parts[1] == "health") return only("GET", [&] { return Health(); });
        if (parts.size() == 2 && parts[1] == "players") return only("POST", [&] { return CreatePlayer(r); });
        if (parts.size() == 3 && parts[1] == "players" && parts[2] == "me")
            return only("PATCH", [&] { return RenamePlayer(r); });
        if (parts.size() == 2 && parts[1] == "runs") return only("POST", [&] { return SubmitRun(r); });
        if (parts[1] == "boards" && parts.size() >= 4) {
            const std::string board(parts[2]);
            if (parts.size() == 4 && parts[3] == "top") return only("GET", [&] { return Top(r, board); });
            if (parts.size() == 5 && parts[3] == "around")
                return only("GET", [&] { return Around(r, board, std::string(parts[4])); });
            if (parts.size() == 5 && parts[3] == "rank")
                return only("GET", [&] { return Rank(r, board, std::string(parts[4])); });
        }
        return Error(404, "no such route");
    } catch (const StoreError& e) {
        // The store's own message goes to the log; the client gets a general one and is told to
        // retry after a second.
        ServerLog::Error(std::string("store: ") + e.what());
        ApiResponse out = Error(503, "the store is not answering; try again");
        out.retryAfterSeconds = 1;
        return out;
    }
}

ApiResponse Api::Health() { return Json(200, {{"ok", true}, {"store", _store.Kind()}}); }

namespace {

// The player of a "Bearer TOKEN" header, or the error response.
std::variant<PlayerRecord, ApiResponse> Authenticate(Store& store, const ApiRequest& r) {
    if (r.authorization.empty()) return Error(401, "Authorization: Bearer TOKEN is required");
    // The scheme's name is case-insensitive (RFC 9110); the token is not.
    const std::string_view header = r.authorization;
    // The length test comes first, so header[6] and the six compared characters exist and at least
    // one token character follows. Setting bit 0x20 lowers ASCII letters: 'B' (0x42) becomes 'b'
    // (0x62).
    const bool bearer = header.size() > 7 && header[6] == ' ' &&
                        std::equal(header.begin(), header.begin() + 6, "bearer",
                                   [](char a, char b) { return char(a | 0x20) == b; });
    if (!bearer) return Error(401, "Authorization must be Bearer TOKEN");
    const std::string_view token = header.substr(7);
    // A token of the wrong shape is refused before any hashing or store lookup, with the same
    // message as an unknown one.
    if (!LowerHex(token, kTokenHexDigits)) return Error(401, "token is not valid");
    const std::string hash = Sha256Hex(token);
    auto player = store.PlayerByTokenHash(hash);
    if (!player) return Error(401, "token is not valid");
    // Read from the player's record on each signed-in write, so a ban needs no change to the
    // token.
    if (player->banned) return Error(403, "player is banned");
    return *player;
}

// A signed-in player's write: who sent it and its JSON body.
struct SignedWrite {
    PlayerRecord player;
    JsonBody body;
};

// What every signed-in write checks first, in this order: the token, no query parameters, the
// player's rate (`limit`), a JSON body of only `fields`. The response of the first check that fails.
std::variant<SignedWrite, ApiResponse> ReadSignedWrite(Store& store, RateLimiter& limit, const ApiRequest& r,
                                                       std::initializer_list<std::string_view> fields,
                                                       const char* tooMany) {
    auto who = Authenticate(store, r);
    if (auto* denied = std::get_if<ApiResponse>(&who)) return *denied;
    PlayerRecord& player = std::get<PlayerRecord>(who);
    std::string error;
    if (!CheckParams(r, {}, error)) return Error(400, error);
    int64_t retry = 0;
    // Keyed by player id, so it has to follow authentication. It precedes the body, so a write
    // with a bad body still counts against the player.
    if (!limit.Allow(player.id, SteadyMs(), retry)) return TooMany(retry, tooMany);
    auto body = ParseJsonBody(r.body, error);
    // Whichever check fails has filled `error`; OnlyFields runs only when there is a body to look
    // at.
    if (!body || !OnlyFields(*body, fields, error)) return Error(400, error);
    return SignedWrite{std::move(player), std::move(*body)};
}

} // namespace

ApiResponse Api::CreatePlayer(const ApiRequest& r) {
    std::string error;
    if (!CheckParams(r, {}, error)) return Error(400, error);
    auto body = ParseJsonBody(r.body, error);
    if (!body || !OnlyFields(*body, {"name"}, error)) return Error(400, error);
    auto raw = StringField(*body, "name", error);
    if (!raw) return Error(400, error);
    auto name = CheckPlayerName(*raw, error);
    if (!name) return Error(400, error);
    int64_t retry = 0;
    // Checked after the name, so a refused name does not use up the address's allowance for new
    // players, only its general one.
    if (!_creates.Allow(r.remote, SteadyMs(), retry))
        return TooMany(retry, "too many new players from this address");

    NewPlayer p;
    p.player = {RandomHex(kPlayerIdHexDigits / 2), *name, false, _now()};
    // The token leaves the server in this response alone; the store is given its hash, which
    // Authenticate computes again from the header. A lost token therefore cannot be read back.
    const std::string token = RandomHex(kTokenHexDigits / 2);
    p.tokenHash = Sha256Hex(token);
    _store.CreatePlayer(p);
    return Json(201, {{"id", p.player.id}, {"token", token}, {"name", p.player.name}});
}

ApiResponse Api::RenamePlayer(const ApiRequest& r) {
    // Uses the same limiter as SubmitRun, so renames and runs draw on one allowance per player.
    auto write = ReadSignedWrite(_store, _submits, r, {"name"}, "too many requests from this player");
    if (auto* refused = std::get_if<ApiResponse>(&write)) return *refused;
    // These names refer into `write`, which must stay alive for as long as they are used.
    const auto& [player, body] = std::get<SignedWrite>(write);
    std::string error;
    auto raw = StringField(body, "name", error);
    if (!raw) return Error(400, error);
    auto name = CheckPlayerName(*raw, error);
    if (!name) return Error(400, error);
    // Held over both the store and the boards. Without it two renames could reach the store as A,
    // B and the boards as B, A, leaving the old name on show.
    std::lock_guard hold(_boards.PlayerLock(player.id));
    // The player was found when the token was checked but may have gone since.
    if (!_store.RenamePlayer(player.id, *name)) return Error(404, "no such player");
    _boards.Rename(player.id, *name);
    return Json(200, {{"id", player.id}, {"name", *name}});
}

ApiResponse Api::SubmitRun(const ApiRequest& r) {
    auto write = ReadSignedWrite(_store, _submits, r, {"run_id", "score", "recording"},
                                 "too many runs from this player");
    if (auto* refused = std::get_if<ApiResponse>(&write)) return *refused;
    const auto& [player, body] = std::get<SignedWrite>(write);
    std::string error;
    auto runId = StringField(body, "run_id", error);
    if (!runId) return Error(400, error);
    if (!IdText(*runId, kMaxRunId))
        return Error(400, "field 'run_id' must be 1 to 64 characters of letters, digits, '-' and '_'");
    auto score = IntegerField(body, "score", 0, kMaxScore, error);
    if (!score) return Error(400, error);
    auto recording = StringField(body, "recording", error);
    if (!recording) return Error(400, error);

    RunRecord run;
    run.runId = *runId;
    run.playerId = player.id;
    run.score = *score;
    run.atMs = _now();
    run.recording = std::move(*recording);
    // The run is judged here when the verifier can answer at once or there is no queue to leave it
    // to. Otherwise it is stored with RunRecord's initial status. This happens before the player's
    // lock is taken, so a check does not hold up that player's other writes.
    if (_verifier.Immediate() || !_verify) {
        const Verdict v = _verifier.Verify(run);
        run.status = v.ranked ? RunStatus::Ranked : RunStatus::Refused;
        run.reason = v.ranked ? std::string() : v.reason;
    }
    SubmitResult result;
    {
        // The store decides what the run changes and the boards apply just that; the lock keeps
        // another change to the same player from slipping in between.
        std::lock_guard hold(_boards.PlayerLock(player.id));
        result = _store.SubmitRun(run);
        _boards.Apply(result.changes);
    }
    if (result.outcome == SubmitOutcome::Conflict) return Error(409, "run_id is taken by another run");
    // Only the id is queued, so the run has to be stored first. A repeated run is not queued
    // again. Without a queue the run was judged above and is not left waiting for one.
    if (result.outcome == SubmitOutcome::Stored && result.run.status == RunStatus::Pending)
        _verify->Push(run.runId);
    ServerLog::Debug("run " + run.runId + " of " + player.id + " score " + std::to_string(run.score) + ": " +
                     RunStatusName(result.run.status) +
                     (result.outcome == SubmitOutcome::Repeated ? " (sent again)" : ""));
    // Taken from the store's result rather than from this request, so a run sent again is answered
    // with the status the store returned for it. The reason is null unless the run was refused.
    json reason = result.run.status == RunStatus::Refused ? json(result.run.reason) : json(nullptr);
    return Json(202, {{"status", RunStatusName(result.run.status)}, {"reason", reason}});
}

namespace {

// "all", "week" (now) or a past or current "week-YYYY-Www"; none for anything else.
std::optional<std::string> ResolveBoard(const std::string& board, int64_t nowMs) {
    if (board == "all") return board;
    const IsoWeek current = IsoWeekOf(nowMs);
    if (board == "week") return WeekBoardKey(current);
    auto week = ParseWeekBoardKey(board);
    // Weeks are compared by their start times, so a well-formed key for a coming week is refused
    // like a malformed one.
    if (!week || WeekStartMs(*week) > WeekStartMs(current)) return std::nullopt;
    return board;
}

} // namespace

ApiResponse Api::Top(const ApiRequest& r, const std::string& name) {
    // "week" becomes the key of the current week here, so the boards are asked by a full key.
    auto board = ResolveBoard(name, _now());
    if (!board) return Error(404, "no such board");
    std::string error;
    if (!CheckParams(r, {"limit", "after"}, error)) return Error(400, error);
    auto limit = IntParam(r, "limit", 1, _config.boards.maxTop, _config.boards.defaultTop, error);
    if (!limit) return Error(400, error);
    std::optional<Cursor> after;
    if (auto found = r.params.find("after"); found != r.params.end()) {
        after = ParseCursor(found->second);
        if (!after) return Error(400, "parameter 'after' is not a cursor this server gave");
    }
    // The `next` cursor of one page is what the client sends back as `after` to get the following
    // one; null means there is none.
    TopPage page = _boards.Top(*board, after, size_t(*limit));
    return Json(200, {{"entries", EntriesJson(page.entries)},
                      {"next", page.next ? json(FormatCursor(*page.next)) : json(nullptr)}});
}

ApiResponse Api::Around(const ApiRequest& r, const std::string& name, const std::string& player) {
    auto board = ResolveBoard(name, _now());
    if (!board) return Error(404, "no such board");
    std::string error;
    if (!CheckParams(r, {"k"}, error)) return Error(400, error);
    auto k = IntParam(r, "k", 0, _config.boards.maxAround, _config.boards.defaultAround, error);
    if (!k) return Error(400, error);
    // Text that cannot be an id gets the same 404 as a player without an entry, and the boards are
    // not asked.
    if (!IdText(player, kMaxRunId)) return Error(404, "player has no entry on this board");
    auto entries = _boards.Around(*board, player, size_t(*k));
    if (!entries) return Error(404, "player has no entry on this board");
    return Json(200, {{"entries", EntriesJson(*entries)}});
}

ApiResponse Api::Rank(const ApiRequest& r, const std::string& name, const std::string& player) {
    auto board = ResolveBoard(name, _now());
    if (!board) return Error(404, "no such board");
    std::string error;
    if (!CheckParams(r, {}, error)) return Error(400, error);
    // As in Around, an impossible id and an absent player look alike to the client.
    if (!IdText(player, kMaxRunId)) return Error(404, "player has no entry on this board");
    auto rank = _boards.Rank(*board, player);
    if (!rank) return Error(404, "player has no entry on this board");
    return Json(200, {{"rank", rank->rank}, {"of", rank->of}, {"score", rank->score}});
}

void Api::StartFollowingAt(int64_t seq) {
    // `seq` counts as already applied: following goes on with the actions after it. Call this
    // before the first FollowOperatorActions if earlier actions are already reflected in the
    // boards.
    std::lock_guard hold(_actionsLock);
    _actionSeq = seq;
}

void Api::FollowOperatorActions() {
    // Held for the whole pass, so two callers cannot apply the same actions or move `_actionSeq`
    // out of order. Player locks are taken inside it; code holding a player's lock must not call
    // in here, or the two could wait on each other.
    std::lock_guard hold(_actionsLock);
    for (;;) {
        // Reads batches until one comes back empty: 2500 new actions take batches of 1000, 1000
        // and 500, then a fourth call that ends the loop. Actions with other names are passed
        // over.
        auto actions = _store.ActionsSince(_actionSeq, 1000);
        if (actions.empty()) return;
        for (const OperatorAction& a : actions) {
            _actionSeq = a.seq;
            if (a.action == "ban") {
                std::lock_guard player(_boards.PlayerLock(a.subject));
                _boards.DropPlayer(a.subject);
                ServerLog::Info("player " + a.subject + " banned");
            } else if (a.action == "remove-run") {
                // A ban names the player, but a removal names the run, so its owner must be looked
                // up before their lock can be taken. If the run is not found, no board is touched.
                if (auto run = _store.FindRun(a.subject)) {
                    std::lock_guard player(_boards.PlayerLock(run->playerId));
                    _boards.ReloadPlayer(run->playerId);
                }
                ServerLog::Info("run " + a.subject + " removed");
            }
        }
    }
}

} // namespace srv
