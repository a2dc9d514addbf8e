#pragma once
// The jolt of a big hit: a short shake of the drawn view and a hit-stop of the picture, for a bomb's
// blast and a paid-off block of kBigBlock or more. Both are only seen: the camera's place, the
// screen edges and the game clock stay as they are, so a run plays (and replays) the same.
// Sits on the camera's object; one instance (a second copy removes its own behaviour).
#include "platform/engine/Behaviour.h"

namespace eng {
class Camera;
}

class ScreenShake : public eng::Behaviour {
  public:
    static ScreenShake* instance;
    static constexpr int kBigBlock = 10;

    float shakeSeconds = 0.28f;  // real time
    float shakeAmplitude = 0.2f; // world units at the start, easing to 0
    float hitStopSeconds = 0.06f;

    // Starts a shake (and a hit-stop), or starts it again at full strength.
    void Kick();
    bool Shaking() const;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    eng::Camera* _camera = nullptr;
    double _startedAt = -1;
};
