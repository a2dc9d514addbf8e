#pragma once
// Where the world's drawn things stood at the step before the last, so that a frame drawn between
// two of the game's fixed steps places them between the two (a display faster than the step, or
// out of step with it, then shows motion evenly). Only drawing reads it: the game's state is
// never touched, so a replay repeats exactly whatever the display's rate.
#include <cstdint>
#include <unordered_map>

#include "platform/engine/Math.h"

namespace eng {

class Camera;

class StepPoses {
  public:
    // After each step of the game: what is drawn now is remembered as the step before the next.
    void NoteStep();
    // Steps noted so far.
    std::uint64_t Steps() const { return _steps; }
    // How far the frame to draw is from the step before the last (0) to the last step (1).
    void SetBlend(float alpha) { _blend = Clamp(alpha, 0.0f, 1.0f); }
    // Sprites and texts count their Sequence() apart.
    enum class Kind { Sprite, Text };
    // Where to draw a sprite or text (by its Sequence()) that stands at `now`: between its place at
    // the step before and `now`. Drawn at `now` when it was not drawn then (just made or shown) or
    // moved more than `reach` world units in one step (sent somewhere, not moving).
    Vec3 Place(Kind kind, std::uint64_t sequence, Vec3 now, float reach) const;
    Vec3 PlaceCamera(const Camera& camera, Vec3 now, float reach) const;

  private:
    Vec3 Between(const Vec3* before, Vec3 now, float reach) const;

    using Places = std::unordered_map<std::uint64_t, Vec3>;
    Places _before[2], _last[2]; // by Kind
    const Camera* _cameraBefore = nullptr;
    const Camera* _cameraLast = nullptr;
    Vec3 _cameraBeforeAt, _cameraLastAt;
    float _blend = 1;
    std::uint64_t _steps = 0;
};

} // namespace eng
