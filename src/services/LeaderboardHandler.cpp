/*
 * Signs the player in to the device's game services and reports the best score when a run ends.
 * Start prepares the installed client and makes it the active one; the other methods fetch the
 * active client again through Client() and cope with there being none. Sign-in answers come back
 * through callbacks that first check whether the handler still exists. Score reporting is static
 * and depends on the client, not on a handler.
 */
#include "services/LeaderboardHandler.h"

#include <algorithm>
#include <cstdint>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/gameservices/GameServices.h"
#include "services/GPGSIds.h"

LeaderboardHandler* LeaderboardHandler::inst = nullptr;
// Empty until configured: it then takes the GPGSIds value (no order between static initialisers).
std::string LeaderboardHandler::leaderboardID;

eng::GameServicesClient* LeaderboardHandler::Client() { return eng::GameServices::Active(); }

void LeaderboardHandler::Awake() { inst = this; }

void LeaderboardHandler::OnEnable() {
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
}

void LeaderboardHandler::OnDisable() { _onGameOver.Reset(); }

void LeaderboardHandler::OnDestroy() {
    _onGameOver.Reset();
    // Awake lets a newer handler take over inst, so an older one clears it only while it is still
    // its own.
    if (inst == this) inst = nullptr;
}

void LeaderboardHandler::Start() {
    if (leaderboardID.empty()) leaderboardID = GPGSIds::leaderboard_high_score__quillaby;
    eng::GameServicesClient* client = eng::GameServices::Installed();
    if (!client) {
        eng::Log::Warning("leaderboard: this device has no game-services client");
        return;
    }
    client->Initialize(eng::GameServicesConfiguration{});
    client->SetDebugLogging(true);
    // Activation has to come before SignIn, which reaches the client through Client() and so sees
    // only the active one.
    eng::GameServices::Activate(client);
    client->SetDefaultLeaderboardForUI(GPGSIds::leaderboard_high_score__quillaby);
    SignIn();
    // The answer may arrive after this handler is gone, so the callback holds a Ref and asks it
    // for the object instead of capturing this.
    eng::Ref<LeaderboardHandler> self(this);
    client->Authenticate(
        [self](bool success) {
            if (LeaderboardHandler* h = self.Get()) h->SignInCallback(success);
        },
        true);
}

void LeaderboardHandler::SignIn() {
    // ShowLeaderBoard comes here only when signed out, so this sign-out branch serves direct
    // calls.
    if (Authenticated()) {
        eng::Log::Info("Not Athenticate..");
        SignOut();
        return;
    }
    eng::Log::Info("SignIn..");
    eng::GameServicesClient* client = Client();
    if (!client) return;
    eng::Ref<LeaderboardHandler> self(this);
    client->Authenticate(
        [self](bool success) {
            if (LeaderboardHandler* h = self.Get()) h->SignInCallback(success);
        },
        false);
}

void LeaderboardHandler::SignInCallback(bool success) {
    eng::Log::Info(success ? " Signed in!" : " Sign-in failed...");
}

void LeaderboardHandler::SignOut() {
    if (eng::GameServicesClient* client = Client()) client->SignOut();
}

// Having no active client counts as signed out.
bool LeaderboardHandler::Authenticated() {
    eng::GameServicesClient* client = Client();
    return client && client->IsAuthenticated();
}

void LeaderboardHandler::OnGameOver() { AddScoreToLeaderboard(); }

int LeaderboardHandler::BestScoreOfThisGameOver() {
    const int saved = PlayerPrefManager::highestScore();
    // With a saved best of 40, a run of 55 gives 55 and a run of 12 gives 40. Without GameData the
    // saved best stands alone.
    return GameData::instance ? std::max(saved, GameData::instance->score) : saved;
}

void LeaderboardHandler::AddScoreToLeaderboard() {
    // The menu records a new best later in this same event: post the value it will record, so a new
    // best goes up with the game over that made it.
    const int posted = BestScoreOfThisGameOver();
    eng::GameServicesClient* client = Client();
    // The score is captured by value because the client may answer after this function has
    // returned.
    auto answer = [posted](bool success) {
        if (success)
            eng::Log::Info("Score Updated Distance: " + std::to_string(posted));
        else
            eng::Log::Info("Score Update Failed");
    };
    // A missing client is logged like a refused report. Nothing is queued, but the next game over
    // works out the best again and so posts a saved best that failed here.
    if (!client) {
        answer(false);
        return;
    }
    client->ReportScore(int64_t(posted), leaderboardID, answer);
}

void LeaderboardHandler::ShowLeaderBoard() {
    if (!Authenticated()) {
        SignIn();
        return;
    }
    if (eng::GameServicesClient* client = Client()) client->ShowLeaderboardUI(leaderboardID);
}
