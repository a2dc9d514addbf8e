#pragma once
// A numbered ball: the head gains `number` body nodes when it collects it. This is the part of the
// ball the snake relies on; the play field adds its text, number draw and magnet pull.
#include "platform/engine/Behaviour.h"

class NodeIncreaserPowerUp : public eng::Behaviour {
public:
    int number = 1; // nodes the snake gains

    // Collected or scrolled out: removes the ball.
    void DestroyObjImmediately();
};
