#pragma once
// Designer settings of the run's flow; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings.
struct GamePlayManagerSettings {
    float startingSpeed = 4.0f; // world units per second, up is positive
    float maxSpeed = 9.0f;
    float speedChangeAtEachScreen = 0.25f;  // added by the generator at each new screen
    float waitTimeForGameOver = 1.6f;       // seconds of the game-over shake
    float effectTimeForContinueGame = 3.0f; // seconds of safe mode (and scoring grace) after a continue
};
const eng::Schema<GamePlayManagerSettings>& GamePlayManagerSettingsSchema();
