#pragma once
// Makes the bomb's blast area look like a blast rather than a still splat: it bursts open from a
// third of its size, then churns (swells, shrinks, turns a little and flickers) for its life and
// fades out over its last moments. It animates its own object, the area's drawing, and never the
// area's trigger. Game time: it freezes with a pause.
#include "platform/engine/Behaviour.h"

namespace eng {
class SpriteRenderer;
}

class BlastAnimation : public eng::Behaviour {
  public:
    float lifeTime = 3.0f; // seconds; the area's own life

    void Start() override;
    void Update() override;

  private:
    eng::SpriteRenderer* _sprite = nullptr;
    float _age = 0;
};
