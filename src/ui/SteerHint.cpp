/*
 * Every frame adds up one-finger sideways movement during a run; once the total reaches
 * learnPixels the hint stays hidden and that is saved.
 */
#include "ui/SteerHint.h"

#include <cmath>

#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"

void SteerHint::Start() {
    _learned = PlayerPrefManager::steerLearned();
    Show(false);
}

void SteerHint::OnDisable() { Show(false); }

// SetActive runs only on a change, so Update can call this each frame; an unset hint is skipped.
void SteerHint::Show(bool shown) {
    if (eng::GameObject* h = hint.Get(); h && h->ActiveSelf() != shown) h->SetActive(shown);
}

void SteerHint::Update() {
    const GamePlayManager* gpm = GamePlayManager::instance;
    const bool playing = gpm && gpm->isGameStart && !gpm->isGameOver && !gpm->isPaused;
    if (!_learned && playing && eng::Input::TouchCount() == 1) {
        // Only the movement the head steers by: one finger, sideways.
        _dragged += std::fabs(eng::Screen::ToReferencePixels(eng::Input::GetTouch(0).deltaPosition.x));
        // Both directions add up: 25 pixels left and 15 back right reach the default 40.
        if (_dragged >= learnPixels) {
            _learned = true;
            PlayerPrefManager::steerLearned(true);
        }
    }
    Show(playing && !_learned);
}
