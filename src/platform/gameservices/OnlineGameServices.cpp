/*
 * Signs a player in against an online leaderboard server, keeps finished runs in SQLite and sends
 * them until the server settles them. A reported run is stored first, gets its recording
 * afterwards and only then becomes eligible for sending. Tick drives everything on the game's
 * side: it delivers callbacks, creates the player on the server if there is no token yet, then
 * sends the oldest open run. On the desktop a worker thread does the HTTP and hands each reply
 * back as a function for Tick to run, so only the job and answer queues, the stop flag and the
 * client pointer are shared under the lock.
 */
#include "platform/gameservices/OnlineGameServices.h"

#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/WallClock.h"
#include "platform/store/Sql.h"

namespace eng {
namespace {

using nlohmann::json;

// One account row per server, so changing servers does not lose the other's player. A run's status
// goes from recording to queued, then to whatever the server answers; queued and pending are the
// two that are still sent.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS online_account("
                                "server TEXT PRIMARY KEY, name TEXT NOT NULL, player_id TEXT NOT NULL,"
                                " token TEXT NOT NULL, signed_in INTEGER NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS online_runs("
                                "run_id TEXT PRIMARY KEY, server TEXT NOT NULL, score INTEGER NOT NULL,"
                                " recording TEXT NOT NULL, status TEXT NOT NULL, reason TEXT NOT NULL,"
                                " queued_utc INTEGER NOT NULL);";

const char* const kSuggestedNames[] = {"Player", "Quill", "Fern",  "Pebble",
                                       "Comet",  "Maple", "Otter", "Juniper"};

constexpr double kFirstBackoff = 1, kLongestBackoff = 60;
// Also the cut between the two board requests: rows from the second one count only below this
// rank.
constexpr int kTop = 10;

// A run id no other device makes: 128 random bits.
std::string NewRunId() {
    // Four 32-bit draws give 8 hex digits each, so an id is "r" followed by 32 digits.
    std::random_device rd;
    std::string id = "r";
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = rd();
        for (int b = 0; b < 8; ++b) id += hex[(v >> (b * 4)) & 15];
    }
    return id;
}

// "http://HOST:PORT" (port optional, 80). False for anything else.
bool ParseUrl(const std::string& url, std::string& host, int& port) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0) return false;
    std::string rest = url.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const size_t colon = rest.rfind(':');
    host = colon == std::string::npos ? rest : rest.substr(0, colon);
    port = 80;
    if (colon != std::string::npos) {
        const std::string digits = rest.substr(colon + 1);
        // At most five digits keeps stoi from overflowing; a value such as 99999 gets through here
        // and fails the range check at the end.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(digits);
    }
    return !host.empty() && host.find('/') == std::string::npos && port > 0 && port <= 65535;
}

} // namespace

OnlineGameServices::OnlineGameServices(sqlite3* db, DesktopScreens& screens, bool showScreens_,
                                       const std::string& serverUrl)
    : showScreens(showScreens_), _db(db), _screens(screens) {
    if (!_db) {
        _ownDb = sqlite3_open(":memory:", &_db) == SQLITE_OK;
        if (!_ownDb) _db = nullptr;
    }
    // CREATE TABLE IF NOT EXISTS accepts a table of the same name with other columns. Preparing a
    // SELECT of every needed column finds that out now, without reading a row, instead of at the
    // first sign-in.
    _tablesReady =
        sql::Exec(_db, kSchema) &&
        sql::Statement(_db, "SELECT server, name, player_id, token, signed_in FROM online_account LIMIT 0")
            .Ok() &&
        sql::Statement(_db, "SELECT run_id, server, score, recording, status, reason, queued_utc"
                            " FROM online_runs LIMIT 0")
            .Ok();
    if (!_tablesReady)
        Log::Error("game services: cannot keep the online account in " +
                   std::string(_db ? sqlite3_db_filename(_db, "main") : "memory") + " (" + sql::Error(_db) +
                   "; expected tables online_account and online_runs); sign-in and reports will fail");
    if (!ParseUrl(serverUrl, _host, _port)) {
        Log::Error("game services: server " + serverUrl +
                   " is not http://HOST:PORT; the board stays offline");
        // An empty host is the mark of "no server": the worker then makes no client. Accounts and
        // runs can still be kept locally.
        _host.clear();
    }
    _origin = "http://" + _host + ":" + std::to_string(_port);
    // Comes last because the worker reads _host and _port without the lock, so they must not
    // change once it runs.
    StartTransport();
}

OnlineGameServices::~OnlineGameServices() {
    // The worker's jobs and answers refer to this object, so it has to be joined before any member
    // goes away. Answers not yet delivered are dropped; their runs are still open in the table.
    StopTransport();
    if (_ownDb) sqlite3_close_v2(_db);
}

#ifndef __EMSCRIPTEN__
void OnlineGameServices::StartTransport() {
    _worker = std::thread([this] { Work(); });
}

void OnlineGameServices::StopTransport() {
    {
        std::lock_guard hold(_lock);
        // Set under the lock so that the worker cannot check the flag, miss the change and then
        // sleep through the notify.
        _stopping = true;
        // A request to a server that does not answer would hold the game's exit for its timeout.
        if (_client) _client->stop();
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

// Body of the worker thread: takes one job at a time, in the order sent, and queues its answer. It
// touches neither the database nor the sign-in state; those belong to the game's thread.
void OnlineGameServices::Work() {
    std::unique_ptr<httplib::Client> client;
    if (!_host.empty()) {
        client = std::make_unique<httplib::Client>(_host, _port);
        client->set_connection_timeout(2, 0);
        client->set_read_timeout(5, 0);
        client->set_write_timeout(5, 0);
        client->set_keep_alive(true);
        std::lock_guard hold(_lock);
        // Lent to StopTransport, which may call stop on it from the other thread. Both exits below
        // set it back to null under the lock before the local owner destroys the client.
        _client = client.get();
    }
    for (;;) {
        Job job;
        {
            std::unique_lock hold(_lock);
            _wake.wait(hold, [&] { return _stopping || !_jobs.empty(); });
            if (_stopping) {
                _client = nullptr;
                return;
            }
            // The job is moved out so that the lock is free during the request; otherwise Send and
            // Tick would stall the game for as long as the network takes.
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        Reply reply;
        if (client) {
            httplib::Headers headers;
            if (!job.body.empty()) headers.emplace("Content-Type", "application/json");
            if (!job.token.empty()) headers.emplace("Authorization", "Bearer " + job.token);
            httplib::Result res = job.method == "POST"
                                      ? client->Post(job.path, headers, job.body, "application/json")
                                      : client->Get(job.path, headers);
            // A failed connection or a timeout has no response, and the reply then keeps its
            // default values.
            if (res) reply = {res->status, res->body};
        }
        std::lock_guard hold(_lock);
        // Only wrapped here, not called: done changes members that have no lock, so it must run
        // from Tick.
        _answers.push_back([done = std::move(job.done), reply] { done(reply); });
        if (_stopping) {
            _client = nullptr;
            return;
        }
    }
}

void OnlineGameServices::Send(Job job) {
    {
        std::lock_guard hold(_lock);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}
#endif

void OnlineGameServices::Later(std::function<void()> fn) { _later.push_back(std::move(fn)); }

void OnlineGameServices::Debug(const std::string& line) const {
    if (_debug) Log::Info("game services: " + line);
}

// Sorts replies by whether the server is reachable, not by success: a 404 counts as online, a 503
// or status 0 as offline. It leaves the backoff alone on success; the callers reset it once they
// have a usable result.
void OnlineGameServices::Answered(const Reply& r) {
    if (r.status == 0 || r.status >= 500) return Unanswered();
    if (_link != Link::Online) Debug("the server answers");
    _link = Link::Online;
}

void OnlineGameServices::Unanswered() {
    // Warns on the change to offline only, so repeated failures do not fill the log.
    if (_link != Link::Offline)
        Log::Warning("game services: the server does not answer; the board is offline");
    _link = Link::Offline;
    // Waits grow 1, 2, 4, 8, 16, 32 and then 60 seconds, since 64 is capped. The delay starts over
    // after _backoffSeconds is set to 0.
    _backoffSeconds = _backoffSeconds <= 0 ? kFirstBackoff : std::min(kLongestBackoff, _backoffSeconds * 2);
    _nextTry =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(_backoffSeconds));
}

void OnlineGameServices::Tick() {
    // The list is taken away first, so a callback that calls Later adds to the next frame's list
    // and not to the one being walked.
    auto due = std::move(_later);
    _later.clear();
    for (auto& fn : due) fn();
    std::vector<std::function<void()>> answers;
    {
        std::lock_guard hold(_lock);
        // Swapped out under the lock and run after it is released, because an answer may call
        // Send, which takes the same lock.
        answers.swap(_answers);
    }
    for (auto& fn : answers) fn();
    // Nothing is sent while signed out or before the retry time. The steady clock is used, so
    // neither pausing the game nor changing the device's date affects the wait.
    if (!_tablesReady || _name.empty() || std::chrono::steady_clock::now() < _nextTry) return;
    if (_token.empty()) {
        // A run needs the token and player id, so the player has to exist on the server before any
        // run goes out.
        CreatePlayer();
        return;
    }
    SendNextRun();
}

void OnlineGameServices::Initialize(const GameServicesConfiguration&) {
    _initialized = true;
    // The kept account signs in at the first Authenticate, as a phone's client would.
    // Runs of a game that ended between a run's end and the end of that frame have no recording.
    if (_tablesReady)
        sql::Exec(
            _db,
            "UPDATE online_runs SET status = 'refused',"
            " reason = 'the game ended before the run''s recording was kept' WHERE status = 'recording'");
    Debug("initialised");
}

void OnlineGameServices::SetDebugLogging(bool on) { _debug = on; }
void OnlineGameServices::SetDefaultLeaderboardForUI(const std::string& leaderboardId) {
    _defaultLeaderboard = leaderboardId;
}

// The name alone decides. A player can be signed in without a token, for instance before the
// server was ever reached, and can already queue runs.
bool OnlineGameServices::IsAuthenticated() const { return !_name.empty(); }

bool OnlineGameServices::LoadAccount() {
    if (!_tablesReady) return false;
    sql::Statement find(_db,
                        "SELECT name, player_id, token, signed_in FROM online_account WHERE server = ?1");
    find.Bind(1, _host + ":" + std::to_string(_port));
    if (find.Step() != SQLITE_ROW) return false;
    // A signed-out account stays in the table but is not loaded, so a sign-out lasts over restarts
    // until a name is picked again.
    if (find.Int(3) == 0) return false;
    _name = find.Text(0);
    _playerId = find.Text(1);
    _token = find.Text(2);
    return true;
}

// Inserts or overwrites this server's single row from the members; signed_in is stored as 1
// exactly when _name is not empty.
bool OnlineGameServices::SaveAccount() {
    sql::Statement save(_db, "INSERT INTO online_account(server, name, player_id, token, signed_in)"
                             " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(server) DO UPDATE SET name = ?2,"
                             " player_id = ?3, token = ?4, signed_in = ?5");
    return save.Bind(1, _host + ":" + std::to_string(_port))
        .Bind(2, _name)
        .Bind(3, _playerId)
        .Bind(4, _token)
        .Bind(5, int64_t(_name.empty() ? 0 : 1))
        .Run();
}

bool OnlineGameServices::SignInAs(const std::string& name) {
    if (!_tablesReady || name.empty()) return false;
    // The same name again is the same player; another is a new one on the server.
    if (name != _name || _token.empty()) {
        std::string keptName, keptId, keptToken;
        sql::Statement find(_db, "SELECT name, player_id, token FROM online_account WHERE server = ?1");
        find.Bind(1, _host + ":" + std::to_string(_port));
        if (find.Step() == SQLITE_ROW)
            keptName = find.Text(0), keptId = find.Text(1), keptToken = find.Text(2);
        // With Fern kept in the table, picking Fern again brings back her id and token, while
        // picking Otter clears both, which makes Tick create a new player.
        if (keptName == name) {
            _playerId = keptId;
            _token = keptToken;
        } else {
            _playerId.clear();
            _token.clear();
        }
    }
    _name = name;
    if (!SaveAccount()) {
        // Without a stored account the sign-in does not count, so IsAuthenticated has to turn
        // false again.
        _name.clear();
        return false;
    }
    Debug("signed in as " + name);
    // Ends any running backoff, so the next Tick may contact the server at once.
    _nextTry = {};
    return true;
}

void OnlineGameServices::CreatePlayer() {
    // Tick comes here each eligible frame while the token is empty; the flag keeps it to one
    // request at a time, and the answer clears it first so that a failure can be retried.
    if (_creating) return;
    _creating = true;
    Job job{"POST", "/v1/players", json{{"name", _name}}.dump(), "", nullptr};
    job.done = [this](const Reply& r) {
        _creating = false;
        Answered(r);
        if (r.status != 201) {
            if (r.status != 0 && r.status < 500) {
                Log::Warning("game services: the server refused the name (" + std::to_string(r.status) + ")");
                Unanswered(); // try again later rather than every frame
            }
            return;
        }
        // Exceptions are off, so malformed text gives a value that is not an object, and that is
        // treated like no answer.
        const json body = json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body["id"].is_string() || !body["token"].is_string()) return Unanswered();
        _playerId = body["id"];
        _token = body["token"];
        _backoffSeconds = 0;
        // Only logged: the id and token in memory still serve for this session.
        if (!SaveAccount()) Log::Error("game services: cannot keep the online account: " + sql::Error(_db));
        Debug("player made on the server");
    };
    Send(std::move(job));
}

// Tries in order: the account already in use, the kept one, then the sign-in page if the request
// is interactive and screens are allowed. Each outcome reaches the callback through Later, never
// from inside this call.
void OnlineGameServices::Authenticate(Callback callback, bool silent) {
    auto answer = [this, callback](bool success) {
        Later([callback, success] {
            if (callback) callback(success);
        });
    };
    if (!_initialized || !_tablesReady) return answer(false);
    if (IsAuthenticated() || LoadAccount()) return answer(true);
    if (silent || !showScreens) return answer(false);
    _waitingForPage.push_back(std::move(callback));
    // A second request while the page is open only joins the waiting list; the one choice answers
    // them all.
    if (_screens.SignInShown()) return;
    std::vector<std::string> names;
    {
        sql::Statement kept(_db, "SELECT name FROM online_account WHERE server = ?1");
        kept.Bind(1, _host + ":" + std::to_string(_port));
        // The kept name goes first and is not repeated: with Maple kept, the list starts Maple,
        // Player, Quill.
        if (kept.Step() == SQLITE_ROW) names.push_back(kept.Text(0));
    }
    for (const char* s : kSuggestedNames)
        if (std::find(names.begin(), names.end(), s) == names.end()) names.emplace_back(s);
    _screens.ShowSignIn(names, 0, [this](std::optional<std::string> chosen) {
        // Closing the page without a choice arrives as an empty optional and answers false to
        // everyone waiting.
        const bool success = chosen && SignInAs(*chosen);
        auto waiting = std::move(_waitingForPage);
        _waitingForPage.clear();
        for (auto& cb : waiting)
            Later([cb, success] {
                if (cb) cb(success);
            });
        if (success && _pageWanted) ShowLeaderboardUI(_defaultLeaderboard);
        // Cleared after a cancel too, or a later sign-in for another reason would open the
        // leaderboard.
        _pageWanted = false;
    });
}

void OnlineGameServices::SignOut() {
    // Stops Tick from sending. The row's id and token and the open runs are left in place, so the
    // same name can resume them.
    _name.clear();
    if (_tablesReady)
        sql::Statement(_db, "UPDATE online_account SET signed_in = 0 WHERE server = ?1")
            .Bind(1, _host + ":" + std::to_string(_port))
            .Run();
    _screens.CloseLeaderboard();
}

// True means the run is stored here, not that the server accepted it. The row starts without a
// recording and is not sent until AttachRecording completes it.
void OnlineGameServices::ReportScore(int64_t score, const std::string& leaderboardId, Callback callback) {
    bool success = false;
    if (!IsAuthenticated() || leaderboardId.empty() || !_tablesReady) {
        Debug("score report refused: not signed in");
    } else if (!_awaitingRecording.empty()) {
        // The game reports a game over from more than one place: one run, queued once.
        success = true;
    } else {
        const std::string runId = NewRunId();
        sql::Statement queue(_db, "INSERT INTO online_runs(run_id, server, score, recording, status, reason,"
                                  " queued_utc) VALUES(?1, ?2, ?3, '', 'recording', '', ?4)");
        success = queue.Bind(1, runId)
                      .Bind(2, _host + ":" + std::to_string(_port))
                      .Bind(3, score)
                      .Bind(4, WallClock::NowUtcSeconds())
                      .Run();
        // Remembering the id is what makes further reports of the same game answer true without a
        // second row, until AttachRecording clears it.
        if (success)
            _awaitingRecording = runId;
        else
            Log::Error("game services: cannot queue a run: " + sql::Error(_db));
    }
    Later([callback, success] {
        if (callback) callback(success);
    });
}

// Completes the row that ReportScore made and releases it for sending. The score given here
// replaces the reported one. Without a waiting report the call does nothing.
void OnlineGameServices::AttachRecording(const std::string& recording, int64_t score) {
    if (_awaitingRecording.empty()) return;
    sql::Statement attach(_db, "UPDATE online_runs SET recording = ?2, score = ?3, status = 'queued'"
                               " WHERE run_id = ?1 AND status = 'recording'");
    if (!attach.Bind(1, _awaitingRecording).Bind(2, recording).Bind(3, score).Run())
        Log::Error("game services: cannot keep a run's recording: " + sql::Error(_db));
    // Cleared even if the update failed, so that the next game can be reported; a row left at
    // 'recording' is closed by the next Initialize.
    _awaitingRecording.clear();
}

std::vector<std::pair<std::string, std::string>> OnlineGameServices::Runs() const {
    std::vector<std::pair<std::string, std::string>> runs;
    // Same filter and order as SendNextRun, so the first entry is the next to be sent. The rowid
    // decides between runs queued in the same second.
    sql::Statement all(_db, "SELECT run_id, status FROM online_runs WHERE server = ?1 AND status IN"
                            " ('queued', 'pending') ORDER BY queued_utc, rowid");
    all.Bind(1, _host + ":" + std::to_string(_port));
    while (all.Step() == SQLITE_ROW) runs.emplace_back(all.Text(0), all.Text(1));
    return runs;
}

void OnlineGameServices::SendNextRun() {
    if (_sending) return;
    std::string runId, recording;
    int64_t score = 0;
    {
        // A pending run keeps its place by age, so it is asked about again before newer runs are
        // sent.
        sql::Statement next(_db, "SELECT run_id, score, recording FROM online_runs WHERE server = ?1 AND"
                                 " status IN ('queued', 'pending') ORDER BY queued_utc, rowid LIMIT 1");
        next.Bind(1, _host + ":" + std::to_string(_port));
        if (next.Step() != SQLITE_ROW) return;
        runId = next.Text(0);
        score = next.Int(1);
        recording = next.Text(2);
    }
    // The recording names who sends it, after its first line.
    const size_t header = recording.find('\n');
    // With player p7, "head\nmoves" is sent as "head\nplayer p7\nmoves". Only this copy is
    // changed; the stored recording stays free of an id, so a resend after a change of player
    // names the new one. A recording without a line break is sent as it is.
    if (header != std::string::npos) recording.insert(header + 1, "player " + _playerId + "\n");
    _sending = true;
    Job job{"POST", "/v1/runs", json{{"run_id", runId}, {"score", score}, {"recording", recording}}.dump(),
            _token, nullptr};
    job.done = [this, runId](const Reply& r) {
        _sending = false;
        Answered(r);
        // The row is left untouched in these cases and is picked up again after the wait. Answered
        // has already set that wait for 0 and 5xx; 429 counts as an answer there, so it needs its
        // own call.
        if (r.status == 0 || r.status >= 500 || r.status == 429) {
            if (r.status == 429) Unanswered();
            return;
        }
        // A 202 takes its status and reason from the body. Other codes reaching the update stay
        // refused; a 404 with an unparsable body gets the reason "refused (404)".
        std::string status = "refused", reason;
        if (r.status == 202) {
            const json body = json::parse(r.body, nullptr, false);
            if (body.is_object() && body["status"].is_string()) status = body["status"];
            if (body.is_object() && body["reason"].is_string()) reason = body["reason"];
        } else if (r.status == 401) {
            // The server no longer knows the token: a new player is made under the same name.
            _token.clear();
            _playerId.clear();
            SaveAccount();
            // The run stays open. With the token empty, Tick creates the player first and then
            // sends this run under the new id.
            return;
        } else {
            const json body = json::parse(r.body, nullptr, false);
            reason = body.is_object() && body["error"].is_string()
                         ? std::string(body["error"])
                         : "refused (" + std::to_string(r.status) + ")";
        }
        // A settled run's recording has done its work; the row stays as the run's history.
        sql::Statement(_db,
                       "UPDATE online_runs SET status = ?2, reason = ?3,"
                       " recording = CASE WHEN ?2 = 'pending' THEN recording ELSE '' END WHERE run_id = ?1")
            .Bind(1, runId)
            .Bind(2, status)
            .Bind(3, reason)
            .Run();
        _backoffSeconds = 0;
        // A pending run is asked about again (sending it again is harmless) after a moment.
        if (status == "pending")
            _nextTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        else
            Debug("run " + status + (reason.empty() ? "" : ": " + reason));
        // The run may have changed the standings, so a visible board is loaded again for the tab
        // it is on.
        if (_screens.LeaderboardShown()) FetchBoard(_tab == 0 ? "all" : "week");
    };
    Send(std::move(job));
}

// Loads a board in two chained requests: the top rows first, then those around the player, which
// are appended. _boardLoading stays true until the chain ends, and the page is redrawn then.
void OnlineGameServices::FetchBoard(const std::string& board) {
    _boardLoading = true;
    Job top{"GET", "/v1/boards/" + board + "/top?limit=" + std::to_string(kTop), "", "", nullptr};
    top.done = [this, board](const Reply& r) {
        if (board != (_tab == 0 ? "all" : "week")) return; // the player moved to the other tab
        Answered(r);
        if (r.status != 200) {
            // The rows of the last successful load are kept and shown again.
            _boardLoading = false;
            RefreshPage();
            return;
        }
        std::vector<DesktopScreens::LeaderboardRow> rows;
        const json body = json::parse(r.body, nullptr, false);
        if (body.is_object() && body["entries"].is_array())
            for (const json& e : body["entries"])
                if (e.is_object() && e["rank"].is_number_integer() && e["name"].is_string() &&
                    e["score"].is_number_integer() && e["player"].is_string())
                    rows.push_back({e["rank"].get<int>(), e["name"].get<std::string>(),
                                    e["score"].get<int64_t>(), e["player"].get<std::string>() == _playerId});
        _rows = rows;
        // Without an id from the server there is nothing to look around, so the top rows are the
        // whole board.
        if (_playerId.empty()) {
            _boardLoading = false;
            RefreshPage();
            return;
        }
        Job around{"GET", "/v1/boards/" + board + "/around/" + _playerId + "?k=1", "", "", nullptr};
        // If this second request fails, the page still shows the top rows already stored.
        around.done = [this](const Reply& a) {
            _boardLoading = false;
            Answered(a);
            const json near = json::parse(a.body, nullptr, false);
            if (a.status == 200 && near.is_object() && near["entries"].is_array())
                for (const json& e : near["entries"]) {
                    if (!e.is_object() || !e["rank"].is_number_integer() || !e["name"].is_string() ||
                        !e["score"].is_number_integer() || !e["player"].is_string())
                        continue;
                    const int rank = e["rank"].get<int>();
                    // Ranks 1 to 10 came with the first request; a row of rank 9 would appear
                    // twice, while one of rank 12 is added.
                    if (rank <= kTop) continue;
                    _rows.push_back({rank, e["name"].get<std::string>(), e["score"].get<int64_t>(),
                                     e["player"].get<std::string>() == _playerId});
                }
            RefreshPage();
        };
        Send(std::move(around));
    };
    Send(std::move(top));
}

// Draws the page from the current members. Without open it only updates a page already on screen,
// so a late answer cannot bring back one the player has closed.
void OnlineGameServices::RefreshPage(bool open) {
    if (!showScreens || (!open && !_screens.LeaderboardShown())) return;
    // Works on a copy, as the pending row below would otherwise pile up in _rows with each redraw.
    std::vector<DesktopScreens::LeaderboardRow> rows = _rows;
    // Runs on their way: the best of them shows as the player's pending row.
    int64_t waiting = -1;
    {
        sql::Statement best(_db, "SELECT MAX(score) FROM online_runs WHERE server = ?1 AND status IN"
                                 " ('queued', 'pending')");
        best.Bind(1, _host + ":" + std::to_string(_port));
        // MAX over no rows still returns one row, holding NULL; without the null check that would
        // read as a waiting score of 0.
        if (best.Step() == SQLITE_ROW && !best.Null(0)) waiting = best.Int(0);
    }
    // Rank 0 because the server has not placed this run yet.
    if (waiting >= 0) rows.push_back({0, _name, waiting, true, true});
    DesktopScreens::LeaderboardView view;
    view.tabs = {"All time", "This week"};
    view.tab = _tab;
    view.onTab = [this](size_t tab) {
        _tab = tab;
        // Keeps the other board's rows from showing under the new tab. FetchBoard then marks the
        // board as loading, which the redraw after it shows.
        _rows.clear();
        FetchBoard(tab == 0 ? "all" : "week");
        RefreshPage();
    };
    // Offline wins over loading, so a request that is still trying does not hide that the server
    // is not answering.
    view.state = _link == Link::Offline ? "offline" : _boardLoading ? "loading..." : "";
    if (_link == Link::Offline) view.stateNote = "Your runs are kept and sent once the server answers";
    view.footnote = "Every score here was proven by replaying its run";
    _screens.ShowLeaderboard(
        "LEADERBOARD", rows, _name, [this] { SignOut(); }, view);
}

// The given id is not used: the page opens on the all-time tab whichever board was named.
void OnlineGameServices::ShowLeaderboardUI(const std::string&) {
    if (!showScreens) return;
    if (!IsAuthenticated()) {
        // Signed out: the sign-in page first, then the board.
        _pageWanted = true;
        Authenticate(nullptr, false);
        return;
    }
    _pageWanted = false;
    _tab = 0;
    // Requested before the page is drawn, so that the first drawing already shows the loading
    // state.
    FetchBoard("all");
    RefreshPage(true);
}

} // namespace eng
