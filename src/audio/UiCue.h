#pragma once
// A short cue for the interface (a countdown's tick), played on the control's own audio source at
// the saved sound level. Unlike an effect it clones no sound object and draws no random lifetime,
// so cues never shift the game's random draws: a recorded run replays the same with them.
#include "audio/Sounds.h"

namespace eng {
class GameObject;
}

class UiCue {
  public:
    // Nothing plays at sound level 0, without a clip table, or for an entry it does not have.
    static void Play(eng::GameObject& on, Sounds sound);
};
