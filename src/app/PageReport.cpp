#include "app/PageReport.h"

#include <cstdio>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Time.h"
#include "snake/SnakeManager.h"

namespace {
void Print(const std::string& line) {
    // Standard output is the page's console.log, one call per line.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
} // namespace

std::string PageReport::Line(const char* what, int run) {
    const int score = GameData::instance ? GameData::instance->score : 0;
    const int length = SnakeManager::instance ? SnakeManager::instance->currentRealSnakeNodes : 0;
    const bool paused = GamePlayManager::instance && GamePlayManager::instance->isPaused;
    char buf[192];
    std::snprintf(buf, sizeof buf,
                  "{\"page\":\"%s\",\"run\":%d,\"score\":%d,\"best\":%d,\"length\":%d,\"paused\":%s}", what,
                  run, score, PlayerPrefManager::highestScore(), length, paused ? "true" : "false");
    return buf;
}

void PageReport::Start() {
    Print(Line("ready", 0));
    _onPlay = GamePlayManager::onPlayModeEvent.Subscribe([this] {
        ++_runs;
        _playing = true;
        _nextLine = eng::Time::UnscaledTime() + 1.0;
        Print(Line("run", _runs));
    });
    // PLAY raises the same event to clear the last run before it starts a new one: only the end of
    // a run being played counts. The menu stores a new best on that event; the line waits for the
    // next frame to see it.
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] {
        if (!_playing) return;
        _playing = false;
        _overPending = true;
    });
}

void PageReport::Update() {
    if (_overPending) {
        _overPending = false;
        Print(Line("over", _runs));
    }
    if (!_playing || eng::Time::UnscaledTime() < _nextLine) return;
    _nextLine = eng::Time::UnscaledTime() + 1.0;
    Print(Line("playing", _runs));
}

void PageReport::OnDestroy() {
    _onPlay.Reset();
    _onGameOver.Reset();
}
