#pragma once
// One-shot effects and music objects. The first Sound object created while no live template exists
// becomes the hidden template; every effect is a clone of it that destroys itself, on the game
// clock, once its clip is over.
#include <memory>

#include "platform/engine/Behaviour.h"

namespace eng {
class AudioClip;
class AudioSource;
} // namespace eng

class Sound : public eng::Behaviour {
  public:
    static eng::Ref<eng::GameObject> source;
    static eng::Ref<Sound> music;

    eng::AudioSource* audioSource = nullptr; // set by the scene (the clone's own source in a clone)

    void Awake() override;
    void Start() override;

    // Plays clip once at the saved effect level (volume is not applied). None when the level is 0.
    static Sound* PlayOneShot(const std::shared_ptr<eng::AudioClip>& clip, float volume);
    static Sound* PlayMusic(const std::shared_ptr<eng::AudioClip>& clip);
    static void StopMusic(Sound* s);
    static void MuteMusic(bool state);

  private:
    eng::Routine SelfDestruct(float seconds);
};
