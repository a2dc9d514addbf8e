#include "app/PageReport.h"

#include <cstdio>
#include <vector>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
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
                  "{\"page\":\"%s\",\"run\":%d,\"score\":%d,\"best\":%d,\"diamonds\":%d,\"length\":%d,"
                  "\"paused\":%s}",
                  what, run, score, PlayerPrefManager::highestScore(), PlayerPrefManager::collectedDiamond(),
                  length, paused ? "true" : "false");
    return buf;
}

std::string PageReport::ButtonsLine() {
    std::vector<eng::UIButton*> buttons;
    if (auto* scene = eng::Scene::Current()) scene->FindAll(buttons);
    const eng::ScreenRect area = eng::Screen::Area();
    std::string list;
    for (eng::UIButton* b : buttons) {
        if (!b->interactable || !b->gameObject->ActiveInHierarchy()) continue;
        // Only what a finger at the centre reaches: nothing drawn over it takes the touch.
        const eng::Vec2 at = eng::UIRect::FrameOf(*b->gameObject).Center();
        eng::UIButton* hit = nullptr;
        for (eng::GameObject* g = eng::UISystem::Raycast(at); g && !hit; g = g->Parent())
            hit = g->GetComponent<eng::UIButton>();
        if (hit != b) continue;
        char item[160];
        std::snprintf(item, sizeof item, "%s{\"name\":\"%s\",\"x\":%d,\"y\":%d}", list.empty() ? "" : ",",
                      b->gameObject->name.c_str(), int(float(area.x) + at.x),
                      int(float(area.y + area.height) - at.y));
        list += item;
    }
    char head[96];
    std::snprintf(head, sizeof head, "{\"page\":\"buttons\",\"width\":%d,\"height\":%d,\"buttons\":[",
                  eng::Screen::OutputWidth(), eng::Screen::OutputHeight());
    return head + list + "]}";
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
    if (eng::Time::UnscaledTime() >= _nextButtons) {
        _nextButtons = eng::Time::UnscaledTime() + 0.25;
        std::string line = ButtonsLine();
        if (line != _lastButtons) Print(line);
        _lastButtons = std::move(line);
    }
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
