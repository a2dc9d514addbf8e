#pragma once
// The kind tag that every collidable field object carries; the head dispatches its contacts on it.
#include "platform/engine/Behaviour.h"

enum class ColliderType {
    none = 0,
    blockObsetcal = 1,
    ballIncreaser = 2,
    snake = 3,
    bomb = 4,
    magnet = 5,
    magnetEffect = 6,
    liquidPoweUP = 7,
    gameKiller = 8,
};

class GameCollider : public eng::Behaviour {
  public:
    ColliderType colliderType = ColliderType::none;
};
