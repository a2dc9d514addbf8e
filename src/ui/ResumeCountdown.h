#pragma once
// 3-2-1 on the HUD when a paused run resumes, so the player has the snake in hand again before it
// climbs. The run stays frozen (time scale 0, but no longer paused: a lost focus pauses it again)
// while the count shows, one number a second of real time with a tick each, then it goes on.
// Sits on the HUD page: hiding the HUD (pausing again, the run ending) stops the count.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace eng {
class GameObject;
class UIText;
} // namespace eng

class ResumeCountdown : public eng::Behaviour {
  public:
    static ResumeCountdown* instance;
    static constexpr int kFrom = 3;

    // Set by the scene: the plate shown while counting and its number.
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::UIText> counterText;

    // Starts the count; false (and nothing started) while the HUD is not shown.
    bool Begin();
    bool Counting() const { return _counting; }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    eng::Routine Count();
    void Show(int number);
    void Finish();
    eng::RoutineHandle _routine;
    bool _counting = false;
};
