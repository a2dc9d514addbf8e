#pragma once
// The first-run hint on the HUD: "Drag to steer" while a run is played, until the player has
// steered (a sideways drag of learnPixels in all, or the arrow keys). Learning it is saved, so the
// hint never returns on a later start.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace eng {
class GameObject;
}

class SteerHint : public eng::Behaviour {
  public:
    // The hint's plate with its text, set by the scene; shown and hidden here.
    eng::Ref<eng::GameObject> hint;
    // Reference pixels of sideways finger movement, during runs, that count as having steered.
    float learnPixels = 40;

    void Start() override;
    void Update() override;
    void OnDisable() override;

    bool Learned() const { return _learned; }

  private:
    void Show(bool shown);
    bool _learned = false;
    float _dragged = 0;
};
