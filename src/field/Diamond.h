#pragma once
// The liquid power-up pickup: collecting it grants safe mode (the head does that). This is the
// part of the pickup the snake relies on; the play field adds its effect and clean-up.
#include "platform/engine/Behaviour.h"

class Diamond : public eng::Behaviour {
public:
    // Collected or scrolled out: removes the pickup; nothing when it is already going.
    void DestroyObjImmediately();
};
