#pragma once
// How a run is started from outside the game: a tap on the menu's shown Play control, through the
// engine's input layer, as a player's finger would make it (down on the control's centre in one
// frame, up in the next; the control's click starts the run in that next frame). A rate popup
// covering Play is answered No first, from the settings or how-to-play page the Back control is
// tapped first, and a carousel resting on a skin not owned (Buy in Play's place) is stepped back
// with Previous, as a player would.
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace eng {
class Engine;
class UIButton;
} // namespace eng

class PlayControl : public eng::Behaviour {
  public:
    // The finger it taps with; the steering finger of the autopilot is another.
    static constexpr int kFinger = 42;

    // Wants a run started: taps at once when a control can be tapped now (before the frame reads
    // input, the finger is down in this very frame), else in a later frame.
    void Press();
    bool Pending() const { return _wanted; }
    void Update() override;
    void OnDisable() override;

    // The control it would tap now towards a run, or null: Play, or the way to it.
    static eng::UIButton* NextTarget();

  private:
    void TapDown();
    bool _wanted = false;
    bool _down = false;
    int _cooldown = 0; // frames to wait after a release, until its click has been handled
    eng::Vec2 _at{};
};

// Starts a run the way the menu's Play control does: by tapping it.
void PressPlay(eng::Engine& engine);
// A window without the autopilot: the player starts runs from the menu, so nothing happens here.
void StartWithoutAutopilot(eng::Engine& engine, const std::function<void()>& play);
