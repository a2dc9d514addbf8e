#pragma once
// The snake's head. (Being completed: steering, contacts, count text.)
#include "platform/engine/Behaviour.h"

namespace eng {
class SpriteRenderer;
}

class Snake : public eng::Behaviour {
public:
    static Snake* instance;
    eng::SpriteRenderer* _spriteRenderer = nullptr; // the head visual's drawer; tinted by game over and blink
};
