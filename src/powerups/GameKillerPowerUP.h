#pragma once
// The game killer hazard: touching it ends the run, except in safe mode, where the head removes
// it. This is the part of the hazard the snake relies on; the power-up layer adds its animation.
#include "platform/engine/Behaviour.h"

class GameKillerPowerUP : public eng::Behaviour {
public:
    // Removed in safe mode or scrolled out; nothing when it is already going.
    void DestroyObjImmediately();
};
