#pragma once
// Connects the game to the game-services client: activates it and signs the player in at start-up,
// posts the best score at the end of every run and opens the client's leaderboard screen. It
// subscribes to the game-over event when enabled (before every other subscriber, which subscribe
// when first started), so what it posts is computed from the run itself, not from what the menu
// records later in the same event.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

namespace eng {
class GameServicesClient;
}

class LeaderboardHandler : public eng::Behaviour {
  public:
    // The handler; a later one replaces the reference.
    static LeaderboardHandler* inst;
    // Reports and the leaderboard screen use it; set with GPGSIds before the scene is built.
    static std::string leaderboardID;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

    // Signed in: signs out (a toggle when bound to a control). Signed out: an interactive sign-in.
    void SignIn();
    void SignInCallback(bool success);
    void SignOut();
    bool Authenticated();
    void OnGameOver();
    // Reports the best score as this game over records it; needs no handler.
    static void AddScoreToLeaderboard();
    // Signed in: the client's leaderboard screen. Signed out: an interactive sign-in, and no more.
    void ShowLeaderBoard();

    // The score the game over in progress records as the best: the saved best, or this run's score
    // when it beats it.
    static int BestScoreOfThisGameOver();

  private:
    static eng::GameServicesClient* Client();
    eng::Subscription _onGameOver;
};
