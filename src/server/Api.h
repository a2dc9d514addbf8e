#pragma once
// The leaderboard's HTTP API, apart from the HTTP library: a request in, a response out. Every answer
// is JSON; every error is {"error": "..."} with its status (400 bad input, 401 no or bad token, 403
// banned, 404, 405, 409 run_id taken, 413, 429 with Retry-After, 503 store failure).
//
//   GET   /v1/health                              {"ok":true,"store":"sqlite"}
//   POST  /v1/players          {"name":"Zed"}     201 {"id","token","name"}
//   PATCH /v1/players/me       {"name":"Zed"}     200 {"id","name"}            (Bearer token)
//   POST  /v1/runs  {"run_id","score","recording"} 202 {"status","reason"}     (Bearer token)
//   GET   /v1/boards/{board}/top?limit=N&after=CURSOR   {"entries":[...],"next":CURSOR|null}
//   GET   /v1/boards/{board}/around/{player}?k=K        {"entries":[...]}
//   GET   /v1/boards/{board}/rank/{player}              {"rank","of","score"}
//
// Boards: "all", "week" (the current UTC week) and "week-YYYY-Www" (that week; weeks to come are 404).
#include "server/Leaderboards.h"
#include "server/RateLimiter.h"
#include "server/RunVerifier.h"
#include "server/ServerConfig.h"
#include "server/VerifyQueue.h"

#include <functional>
#include <map>
#include <string>

namespace srv {

struct ApiRequest {
    std::string method;
    std::string path;  // %-decoded, without the query
    std::string query; // the target's text after '?', as sent
    // Filled by Handle from `query`.
    std::multimap<std::string, std::string> params;
    std::string authorization; // the header's value, empty when absent
    std::string body;
    std::string remote; // the peer's address: the key of the per-address limit
};

struct ApiResponse {
    int status = 200;
    std::string body;
    int64_t retryAfterSeconds = 0; // sent as Retry-After when not 0
    std::string allow;             // sent as Allow with 405
};

// {"error": message}
std::string ErrorBody(const std::string& message);
// %-escapes decoded (and '+' as a space when `plusIsSpace`, as in a query). False on a bad escape.
bool PercentDecode(std::string_view in, bool plusIsSpace, std::string& out);
// "a=1&b=x%20y" into its decoded pairs ('+' is a space). False on a bad %-escape.
bool ParseQuery(std::string_view query, std::multimap<std::string, std::string>& params);

class Api {
  public:
    // `verify` may be null when the verifier is Immediate. `now` gives milliseconds since 1970.
    Api(Store& store, Leaderboards& boards, RunVerifier& verifier, VerifyQueue* verify,
        const ServerConfig& config, std::function<int64_t()> now);

    ApiResponse Handle(ApiRequest request);

    // Applies operator actions that other processes stored since the last call (bans, removed runs),
    // from the action after `seq` on (the store's LastActionSeq before the boards were loaded).
    void StartFollowingAt(int64_t seq);
    void FollowOperatorActions();

  private:
    struct Route;
    ApiResponse Health();
    ApiResponse CreatePlayer(const ApiRequest& r);
    ApiResponse RenamePlayer(const ApiRequest& r);
    ApiResponse SubmitRun(const ApiRequest& r);
    ApiResponse Top(const ApiRequest& r, const std::string& board);
    ApiResponse Around(const ApiRequest& r, const std::string& board, const std::string& player);
    ApiResponse Rank(const ApiRequest& r, const std::string& board, const std::string& player);

    Store& _store;
    Leaderboards& _boards;
    RunVerifier& _verifier;
    VerifyQueue* _verify;
    ServerConfig _config;
    std::function<int64_t()> _now;
    RateLimiter _perAddress;
    RateLimiter _submits;
    RateLimiter _creates;
    std::mutex _actionsLock;
    int64_t _actionSeq = 0;
};

} // namespace srv
