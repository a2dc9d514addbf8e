#pragma once
// Designer settings of the play-field camera; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings.
struct CameraScriptSettings {
    // Camera y = head y + this, once the head is high enough (world units; negative: the camera
    // centre below the head).
    float gapBetweenSnakeAndCameraInY = -10;
    // The first background tile's size, world units; its width is the world's width.
    float backgroundWidth = 9;
    float backgroundHeight = 16;
};
const eng::Schema<CameraScriptSettings>& CameraScriptSettingsSchema();
