#pragma once
// Makes an effect's area visible without hiding what lies in it: its sprite fades in, then breathes
// between two opacities. Game time: it freezes with a pause.
#include "platform/engine/Behaviour.h"

namespace eng {
class SpriteRenderer;
}

class Pulse : public eng::Behaviour {
  public:
    float minAlpha = 0.35f, maxAlpha = 0.75f;
    float period = 0.8f; // seconds per breath
    float fadeInSeconds = 0.2f;

    void Start() override;
    void Update() override;

  private:
    eng::SpriteRenderer* _sprite = nullptr;
    float _age = 0;
};
