#pragma once
// A burst of confetti in the interface (a new best score, a skin bought): pieces fly out from the
// burst's centre, fall a little and fade, over a second of real time. The pieces are made with the
// page and only moved, and their paths are fixed, so a burst makes no object and no random draw.
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace eng {
class UIImage;
}

class CelebrationBurst : public eng::Behaviour {
  public:
    float seconds = 0.9f; // real time
    float reach = 460;    // reference pixels the farthest pieces fly
    // The pieces, hidden at rest; set by the scene.
    std::vector<eng::Ref<eng::UIImage>> pieces;

    // Starts the burst, or starts it again from the centre.
    void Play();
    bool Playing() const { return _startedAt >= 0; }

    void Update() override;
    void OnDisable() override;

  private:
    void Hide();
    double _startedAt = -1;
};
