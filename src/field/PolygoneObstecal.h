#pragma once
// A numbered block: the head pays one body node per point of `number` (the block counts down as it
// is paid) and the block goes when it is paid off. This is the part of the block the snake relies
// on; the play field adds its colouring, text and blinking.
#include "platform/engine/Behaviour.h"

class PolygoneObstecal : public eng::Behaviour {
public:
    int number = 1;                 // nodes still needed to pay the block off; set by the generator
    bool isNumberBlinking = false;  // cleared by the snake when it starts paying into the block

    // One point paid: the number counts down by one, never below 1.
    void DecreaseTextOnObj();
    // Paid off: removes the block.
    void DestroyObj();
    // Blast and out-of-bounds removal; nothing when the block is already going.
    void DestroyObjImmediately();
};
