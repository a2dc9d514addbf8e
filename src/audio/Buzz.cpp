/*
 * Turns a game moment into a single pulse, asking for the vibration setting on each call before
 * choosing the strength.
 */
#include "audio/Buzz.h"

#include "flow/PlayerPrefManager.h"
#include "platform/engine/Vibration.h"

void PlayBuzz(Buzz which) {
    if (!PlayerPrefManager::vibration()) return;
    switch (which) {
    case Buzz::blockPaid: eng::Vibration::Pulse(25); break;
    case Buzz::bomb: eng::Vibration::Pulse(60); break;
    case Buzz::gameOver: eng::Vibration::Pulse(180); break;
    }
}
