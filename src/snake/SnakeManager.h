#pragma once
// The snake's length and node display. (Being completed: pool, paying, lengthening, blink.)
#include <vector>

#include "platform/engine/Behaviour.h"

namespace eng {
class SpriteRenderer;
}

class SnakeManager : public eng::Behaviour {
public:
    static SnakeManager* instance;
    int currentRealSnakeNodes = 0;
    int currentSnakeNodeVisible = 0;
    std::vector<eng::SpriteRenderer*> nodeSpriteRenderers; // the node sprite array, index 0 behind the head
};
