#pragma once
// A floating text that says what just happened ("+5" over a collected ball): it pops in, rises and
// fades over its life, then removes its own object. It sits on the world's floating-text template.
#include "platform/engine/Behaviour.h"

namespace eng {
class TextMesh;
}

class FloatingText : public eng::Behaviour {
  public:
    float lifeTime = 0.75f; // seconds of game time
    float riseSpeed = 1.8f; // world units per second
    float popScale = 1.45f; // the size it starts at, shrinking to 1 over its first tenth of a second

    void Start() override;
    void Update() override;

    float Age() const { return _age; }

  private:
    eng::TextMesh* _text = nullptr;
    float _age = 0;
    float _alpha = 1;
};
