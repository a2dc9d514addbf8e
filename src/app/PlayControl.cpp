#include "app/PlayControl.h"

#include "flow/GamePlayManager.h"
#include "platform/engine/Engine.h"

void PressPlay(eng::Engine&) {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    gpm->InstantGameOver();
    gpm->isGameOver = false;
    gpm->StartPlayModeEvent();
}

void StartWithoutAutopilot(eng::Engine&, const std::function<void()>& play) {
    // Until the menu is on screen, a run starts at once and again after each loss.
    play();
}
