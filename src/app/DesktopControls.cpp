/*
 * Turns key presses and lost window focus into clicks on buttons the scene supplies. Update tests
 * the keys in a fixed order, and a button is clicked only while Shown accepts it. FocusChanged
 * reaches the live component through instance, which Awake claims and OnDestroy releases.
 */
#include "app/DesktopControls.h"

#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/UIButton.h"

DesktopControls* DesktopControls::instance = nullptr;

namespace {
// False for an empty reference too, so callers may dereference after a true result.
bool Shown(const eng::Ref<eng::UIButton>& b) {
    const eng::UIButton* button = b.Get();
    return button && button->interactable && button->gameObject->ActiveInHierarchy();
}
} // namespace

void DesktopControls::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void DesktopControls::OnDestroy() {
    // A duplicate turned away in Awake must not clear the survivor's pointer.
    if (instance == this) instance = nullptr;
}

bool DesktopControls::RunBeingPlayed() const {
    const auto* gpm = GamePlayManager::instance;
    return gpm && gpm->isGameStart && !gpm->isGameOver && !gpm->isPaused && Shown(pauseButton);
}

void DesktopControls::Update() {
    // The arrows steer a run; on the menu, where the carousel's controls are shown, they browse it.
    if (eng::Input::GetKeyDown(eng::Key::Left) && Shown(carouselPrevious)) carouselPrevious->Click();
    if (eng::Input::GetKeyDown(eng::Key::Right) && Shown(carouselNext)) carouselNext->Click();
    const bool escape = eng::Input::GetKeyDown(eng::Key::Escape);
    if (!escape && !eng::Input::GetKeyDown(eng::Key::P)) return;
    if (RunBeingPlayed()) {
        pauseButton->Click();
        // Without this return, the same press could go on to click Resume.
        return;
    }
    if (Shown(resumeButton)) {
        resumeButton->Click();
        return;
    }
    // P only pauses and resumes; going back takes Escape.
    if (!escape) return;
    for (auto& back : backButtons)
        if (Shown(back)) {
            back->Click();
            // One press goes back once: the first shown button in list order wins.
            return;
        }
}

void DesktopControls::FocusChanged(bool focused) {
    if (!focused && instance) instance->OnFocusLost();
}

void DesktopControls::OnFocusLost() {
    if (RunBeingPlayed()) pauseButton->Click();
}
