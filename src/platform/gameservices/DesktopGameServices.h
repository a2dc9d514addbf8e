#pragma once
// The desktop's game-services client. Players are local profiles: an interactive sign-in shows the
// sign-in page, where the player picks a name (a profile of earlier sessions or a new one); the
// profile stays remembered until it signs out, and then a silent or interactive sign-in succeeds
// without a page. Leaderboards keep each player's best score with the time it was reached. Players
// and scores are tables of the settings file (game_players, game_scores); without a settings file
// they live in memory for the session.
//
// Like a phone's client it answers every request in a later frame (Tick delivers), fails reports
// while signed out, and knows nothing until Initialize.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gameservices/GameServices.h"
#include "platform/services/DesktopScreens.h"

struct sqlite3;

namespace eng {

class DesktopGameServices : public GameServicesClient {
  public:
    // db: the settings file's connection, or null for a session in memory. showScreens false (headless
    // and autopilot runs) answers an interactive sign-in that needs the page as cancelled.
    DesktopGameServices(sqlite3* db, DesktopScreens& screens, bool showScreens);
    ~DesktopGameServices() override;

    void Initialize(const GameServicesConfiguration& configuration) override;
    void SetDebugLogging(bool on) override;
    void SetDefaultLeaderboardForUI(const std::string& leaderboardId) override;
    void Authenticate(Callback callback, bool silent) override;
    bool IsAuthenticated() const override;
    void SignOut() override;
    void ReportScore(int64_t score, const std::string& leaderboardId, Callback callback) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;

    // Start of every frame: the answers of earlier frames.
    void Tick();

    bool showScreens;
    static constexpr int kListed = 10; // rows of the leaderboard page before the player's own
    // The signed-in player's name (empty while signed out).
    const std::string& PlayerName() const { return _playerName; }
    // The leaderboard page's rows: the top kListed, then the player's own row when it is below them.
    std::vector<DesktopScreens::LeaderboardRow> Rows(const std::string& leaderboardId) const;
    // The player's best on that leaderboard, or -1 when none.
    int64_t BestOf(const std::string& playerName, const std::string& leaderboardId) const;
    // What the sign-in page does when the player picks a name: that profile (made when new) signs
    // in and is remembered. False when it cannot be kept.
    bool SignInAs(const std::string& name);
    // The sign-in requests of this session in order, true for a silent one.
    const std::vector<bool>& SignInRequests() const { return _requests; }

  private:
    void Later(std::function<void()> fn);
    void Debug(const std::string& line) const;
    void Answer(bool success);
    std::vector<std::string> NameChoices() const;

    sqlite3* _db = nullptr;
    bool _ownDb = false;
    bool _tablesReady = false;
    DesktopScreens& _screens;
    bool _initialized = false;
    bool _debug = false;
    std::string _defaultLeaderboard;
    int64_t _playerId = 0; // 0: signed out
    std::string _playerName;
    std::vector<Callback> _waitingForPage;
    std::vector<bool> _requests;
    std::vector<std::function<void()>> _later;
};

} // namespace eng
