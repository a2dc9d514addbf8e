#pragma once
// The game-services client of the online leaderboard (quillaby-server), used when the services
// config names a server. It keeps the player's id, token and name and the runs not yet settled in
// the settings file (tables online_account and online_runs; the token is never logged or shown).
//
// Requests go over HTTP on a worker thread of its own (in the browser, which has no threads for it,
// through the browser's fetch; OnlineTransportWeb.cpp); their answers, like every callback of the
// interface, arrive on the game loop in a later frame (Tick). A player once signed in stays signed in
// while the server does not answer (the link is "offline"); a name chosen while it does not answer
// is made a player on the server when it answers again.
//
// Each run reported is queued at once and gets its recording (the session's so far) from the
// program at the end of that frame, with AttachRecording; it is then sent, oldest first, with backoff
// while the server does not answer. A run whose game ended before its recording was kept is marked
// refused at the next start, never sent. A run keeps its run_id from the moment
// it is queued, so a resend after a lost answer or a killed game is the same run to the server.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gameservices/GameServices.h"
#include "platform/gameservices/RunProof.h"
#include "platform/services/DesktopScreens.h"

struct sqlite3;
namespace httplib {
class Client;
}
struct emscripten_fetch_t;

namespace eng {

class OnlineGameServices : public GameServicesClient, public RunProofClient {
  public:
    enum class Link { Unknown, Online, Offline };

    // db: the settings file's connection (null: a session in memory). serverUrl: "http://HOST:PORT".
    OnlineGameServices(sqlite3* db, DesktopScreens& screens, bool showScreens, const std::string& serverUrl);
    ~OnlineGameServices() override;
    OnlineGameServices(const OnlineGameServices&) = delete;
    OnlineGameServices& operator=(const OnlineGameServices&) = delete;

    void Initialize(const GameServicesConfiguration& configuration) override;
    void SetDebugLogging(bool on) override;
    void SetDefaultLeaderboardForUI(const std::string& leaderboardId) override;
    void Authenticate(Callback callback, bool silent) override;
    bool IsAuthenticated() const override;
    void SignOut() override;
    void ReportScore(int64_t score, const std::string& leaderboardId, Callback callback) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;

    // Start of every frame: the answers that came in, and the next queued run when one is due.
    void Tick();

    void AttachRecording(const std::string& recording, int64_t score) override;
    bool showScreens;

    Link link() const { return _link; }
    const std::string& PlayerName() const { return _name; }
    const std::string& PlayerId() const { return _playerId; }
    // Runs queued and not yet answered as ranked or refused, oldest first: (run_id, status).
    std::vector<std::pair<std::string, std::string>> Runs() const;
    // What the sign-in page does with a chosen name: that player signs in (made on the server when it
    // answers). False when it cannot be kept.
    bool SignInAs(const std::string& name);
    // The leaderboard page as last fetched (the top, then the player's own rows around their rank).
    const std::vector<DesktopScreens::LeaderboardRow>& BoardRows() const { return _rows; }
    bool BoardLoading() const { return _boardLoading; }
    // Sends what waits at once, without the backoff's wait (a test or a manual retry).
    void RetryNow() { _nextTry = {}; }

  private:
    struct Reply {
        int status = 0; // 0: no answer
        std::string body;
    };
    struct Job {
        std::string method, path, body;
        std::string token;                      // for the Authorization header; never logged
        std::function<void(const Reply&)> done; // on the game loop
    };
    // The transport: the desktop's worker thread, or the browser's fetch.
    void StartTransport();
    void StopTransport();
    void Send(Job job);
    void Work();
    static void Fetched(emscripten_fetch_t* fetch);
    void Later(std::function<void()> fn);
    void Debug(const std::string& line) const;
    void Answered(const Reply& r);
    void Unanswered();
    void CreatePlayer();
    void SendNextRun();
    void FetchBoard(const std::string& board);
    // Draws the page again with what is known; only while it is shown, unless open.
    void RefreshPage(bool open = false);
    bool LoadAccount();
    bool SaveAccount();

    sqlite3* _db = nullptr;
    bool _ownDb = false;
    bool _tablesReady = false;
    DesktopScreens& _screens;
    std::string _host;
    int _port = 0;
    bool _initialized = false;
    bool _debug = false;
    std::string _defaultLeaderboard;
    // The account: signed in when _name is set; _playerId and _token once the server made the player.
    std::string _name, _playerId, _token;
    bool _creating = false, _sending = false;
    Link _link = Link::Unknown;
    std::chrono::steady_clock::time_point _nextTry{};
    double _backoffSeconds = 0;
    std::vector<Callback> _waitingForPage;
    std::vector<std::function<void()>> _later;
    std::vector<DesktopScreens::LeaderboardRow> _rows;
    bool _boardLoading = false;
    bool _pageWanted = false;       // the board, once the sign-in it waits for succeeds
    size_t _tab = 0;                // 0: all time, 1: this week
    std::string _awaitingRecording; // the run reported in this frame

    // Requests the browser has under way (their answers are dropped when the client goes).
    std::vector<emscripten_fetch_t*> _fetches;
    std::string _origin; // "http://HOST:PORT", what fetch's URLs start with

    // The worker's side.
    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<std::function<void()>> _answers; // made on the worker, run on the game loop
    bool _stopping = false;
    httplib::Client* _client = nullptr; // the worker's, while it has one
    std::thread _worker;
};

} // namespace eng
