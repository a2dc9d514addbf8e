#include "app/RunRecorder.h"

#include <algorithm>

#include "field/CameraScript.h"
#include "field/Spawner.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"

void RunRecorder::Start() {
    _onPlay = GamePlayManager::onPlayModeEvent.Subscribe([this] {
        _active = true;
        _lossSeen = false;
        _current = RunRecord{};
        _current.run = int(records.size()) + 1;
        _current.seed = seedOfRun;
        _startFrame = eng::Time::FrameCount();
        _startTime = eng::Time::Now();
        _climbTime = _startTime;
        _climbY = Snake::instance ? Snake::instance->gameObject->Position().y : 0.0f;
    });
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] {
        if (_active && _lossSeen) Finish();
        // Play clears the last run with a game over before it starts the next: from here the new
        // run draws from its own seed alone, whatever the runs before it drew (a restart from the
        // pause page included), so a recording that starts at its Play can repeat it.
        eng::Random::InitState(seedOfRun);
    });
    _onContinue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] {
        if (_active) ++_current.continues;
    });
}

void RunRecorder::Update() {
    if (!_active) return;
    auto* gpm = GamePlayManager::instance;
    auto* sm = SnakeManager::instance;
    if (sm && !_lossSeen) _current.maxLength = std::max(_current.maxLength, sm->currentRealSnakeNodes);
    if (gpm && gpm->isGameOver && !_lossSeen) {
        // The moment of the loss: no nodes left, or the game killer.
        _lossSeen = true;
        _current.aliveSeconds = eng::Time::Now() - _startTime;
        _current.cause = (sm && sm->currentRealSnakeNodes <= 0) ? "length" : "gameKiller";
    }
    if (gpm && !gpm->isGameOver && _lossSeen) _lossSeen = false; // continued
    WatchClimb();
}

void RunRecorder::WatchClimb() {
    auto* gpm = GamePlayManager::instance;
    auto* head = Snake::instance;
    if (!gpm || !head || _frozen) return;
    const double now = eng::Time::Now(); // game time: a pause does not count
    const float y = head->gameObject->Position().y;
    const bool paying = CameraScript::instance && CameraScript::instance->isStopped;
    // A continue moves the head down: climbing is measured from wherever it is now.
    if (!gpm->isGameStart || gpm->isGameOver || paying || y > _climbY + 0.01f || y < _climbY - 0.5f) {
        _climbY = y;
        _climbTime = now;
        return;
    }
    if (now - _climbTime < stuckSeconds) return;
    // Nothing sets this back, so a recorder that has frozen no longer watches later runs.
    _frozen = true;
    _current.cause = "stuck";
    const eng::Vec3 at = head->gameObject->Position();
    eng::Log::Error("session: run " + std::to_string(_current.run) + " (seed " +
                    std::to_string(_current.seed) + ") is stuck: the head has not climbed for " +
                    std::to_string(int(stuckSeconds)) + " s outside a payment, at x " + std::to_string(at.x) +
                    ", y " + std::to_string(at.y));
    Finish();
}

void RunRecorder::Finish() {
    _active = false;
    if (auto* gd = GameData::instance) {
        _current.score = gd->score;
        _current.diamonds = gd->lastRunDiamonds; // paid before this handler runs
    }
    _current.balance = PlayerPrefManager::collectedDiamond();
    _current.best = std::max(PlayerPrefManager::highestScore(), _current.score);
    if (auto* sp = Spawner::instance) _current.screens = sp->currengtMovingScreen;
    _current.frames = eng::Time::FrameCount() - _startFrame;
    _current.gameSeconds = eng::Time::Now() - _startTime;
    records.push_back(_current);
    seedOfRun = baseSeed + records.size();
}

// The handlers capture this, so they must be dropped before the recorder goes away.
void RunRecorder::OnDestroy() {
    _onPlay.Reset();
    _onGameOver.Reset();
    _onContinue.Reset();
}
