/*
 * Runs a real-time countdown as a routine that moves forward once per frame, then hands the run
 * back to GamePlayManager. Begin starts it, Count shows each number in turn and Finish ends it.
 * The _counting flag tells OnDisable whether it is cutting a live count short or the count has
 * already ended.
 */
#include "ui/ResumeCountdown.h"

#include <string>

#include "audio/UiCue.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIText.h"

ResumeCountdown* ResumeCountdown::instance = nullptr;

void ResumeCountdown::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void ResumeCountdown::OnDestroy() {
    // A duplicate that removed itself in Awake must not clear the pointer to the surviving
    // instance.
    if (instance == this) instance = nullptr;
}

bool ResumeCountdown::Begin() {
    if (!gameObject->ActiveInHierarchy()) return false;
    // A second Begin restarts from kFrom; without the stop, two counts would run and each would
    // call Finish.
    _routine.Stop();
    _counting = true;
    _routine = StartRoutine(Count());
    return true;
}

void ResumeCountdown::Show(int number) {
    if (eng::GameObject* p = panel.Get()) p->SetActive(number > 0);
    if (eng::UIText* t = counterText.Get()) t->text = std::to_string(number);
    if (number > 0) UiCue::Play(*gameObject, Sounds::buttonClicked);
}

eng::Routine ResumeCountdown::Count() {
    // Real time: the game clock stands still until the count is over.
    for (int n = kFrom; n > 0; --n) {
        Show(n);
        const double shownAt = eng::Time::UnscaledTime();
        while (eng::Time::UnscaledTime() - shownAt < 1.0) co_await eng::NextFrame();
    }
    Finish();
}

void ResumeCountdown::Finish() {
    // Cleared before OutOfPause, so if the HUD is hidden from here on, OnDisable returns early and
    // does not resume a second time.
    _counting = false;
    Show(0);
    if (auto* gpm = GamePlayManager::instance)
        gpm->OutOfPause();
    else
        eng::Time::SetTimeScale(1);
}

// Hidden mid-count: paused again (the pause stands) or the run ended or moved on (it must not stay
// frozen).
void ResumeCountdown::OnDisable() {
    if (!_counting) return;
    _counting = false;
    if (eng::GameObject* p = panel.Get()) p->SetActive(false);
    auto* gpm = GamePlayManager::instance;
    // With isPaused set, the new pause owns the frozen clock, so the run is left stopped.
    if (gpm && !gpm->isPaused) gpm->OutOfPause();
}
