#pragma once
// Designer settings of the snake's body and of its templates; config code includes this, not the behaviour's.
#include "platform/config/Schema.h"

// Designer settings.
struct SnakeManagerSettings {
    int totalSnkaeNodesVisibleInScreen = 25; // node pool size: the most body nodes ever drawn
    int visibleSnakeNodes = 4;               // real length at run start
    int visibleSnakeNodesOnContinueGame = 5; // real length after a continue
    float gapBetweenSnakeNodes = 0.05f;      // free space between neighbouring segments, world units
    float secondForHidingNode = 0.08f;       // seconds between two paid nodes
    float displacementAtCollision = 6.0f;    // jiggle at each paid node, world units per second
};
const eng::Schema<SnakeManagerSettings>& SnakeManagerSettingsSchema();

// Designer settings of the head and node templates the scene builds.
struct SnakeTemplateSettings {
    float snakeHeadSize = 0.8f;    // width and height of the head, world units
    float snakeNodeSize = 0.7f;    // width and height of a body node
    float snakeHeadStartY = -3.0f; // the head's home y; its x is the background's centre
};
const eng::Schema<SnakeTemplateSettings>& SnakeTemplateSettingsSchema();
