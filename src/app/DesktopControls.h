#pragma once
// The desktop's extra ways into the interface. Escape or P pauses a run being played, through the
// HUD's pause control (as a tap would: click sound and all); on the pause page the same keys resume
// through its Resume control; Escape on the settings or how-to-play page goes back; the left and
// right arrows step the skin carousel through its arrow controls while they are shown. Losing the
// window's focus during a run pauses the same way (the program forwards the window's focus
// changes). F11 (full screen) is the engine's.
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace eng {
class UIButton;
}

class DesktopControls : public eng::Behaviour {
  public:
    static DesktopControls* instance;

    // Set by the scene.
    eng::Ref<eng::UIButton> pauseButton;  // the HUD's pause control
    eng::Ref<eng::UIButton> resumeButton; // Resume on the pause sub page
    std::vector<eng::Ref<eng::UIButton>> backButtons;
    eng::Ref<eng::UIButton> carouselPrevious; // the carousel's arrows on the main-menu sub page
    eng::Ref<eng::UIButton> carouselNext;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // The window lost focus: a run being played pauses; anything else stays as it is.
    void OnFocusLost();
    // A run is on screen and can be paused: started, not lost, not paused, its pause control shown.
    bool RunBeingPlayed() const;
    // What the program does with the window's focus changes, the same in play and in a replay.
    static void FocusChanged(bool focused);
};
