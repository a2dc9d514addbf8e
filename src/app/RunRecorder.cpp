#include "app/RunRecorder.h"

#include <algorithm>

#include "field/Spawner.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Time.h"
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
    });
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] {
        if (_active && _lossSeen) Finish();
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
        _current.cause = (sm && sm->currentRealSnakeNodes <= 0) ? "length" : "gameKiller";
    }
    if (gpm && !gpm->isGameOver && _lossSeen) _lossSeen = false; // continued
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
}

void RunRecorder::OnDestroy() {
    _onPlay.Reset();
    _onGameOver.Reset();
    _onContinue.Reset();
}
