#pragma once
// The game-services client as the game sees it: sign-in, one player's scores on leaderboards and
// the client's own leaderboard screen. Every callback is delivered once, on the game loop, in a
// later frame than the request (never from inside the call).
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

// How the client is set up before activation; the game uses the defaults.
struct GameServicesConfiguration {
    bool requestEmail = false;
    bool requestServerAuthCode = false;
};

class GameServicesClient {
  public:
    using Callback = std::function<void(bool success)>;

    virtual ~GameServicesClient() = default;

    // Must come before Activate.
    virtual void Initialize(const GameServicesConfiguration& configuration) = 0;
    // The client logs its own diagnostics while on.
    virtual void SetDebugLogging(bool on) = 0;
    // The leaderboard its screen opens on when none is named.
    virtual void SetDefaultLeaderboardForUI(const std::string& leaderboardId) = 0;
    // Interactive (silent false) may show the client's sign-in screen; silent never does.
    virtual void Authenticate(Callback callback, bool silent) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void SignOut() = 0;
    // Fails (false) while signed out, for an empty leaderboard id, or when the report cannot be kept.
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, Callback callback) = 0;
    // Opens the client's leaderboard screen over the game (empty id: the default one).
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

class GameServices {
  public:
    // The client this device offers, or null when it has none.
    static GameServicesClient* Installed();
    static void Install(GameServicesClient* client);
    // Makes the client the active provider of social services (the one Active returns).
    static void Activate(GameServicesClient* client);
    static GameServicesClient* Active();
};

} // namespace eng
