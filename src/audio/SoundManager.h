#pragma once
// The clip table of the effects, indexed by Sounds, and the run music's source. One instance that
// survives scene reloads.
#include <memory>
#include <vector>

#include "audio/Sounds.h"
#include "platform/engine/Behaviour.h"

namespace eng {
class AudioClip;
class AudioSource;
} // namespace eng

class SoundManager : public eng::Behaviour {
  public:
    static SoundManager* instance;

    std::vector<std::shared_ptr<eng::AudioClip>> soundClips; // set by the scene, one per Sounds value
    eng::AudioSource* musicSource = nullptr;                 // set by the scene

    void Awake() override;
    void OnDestroy() override;

    // true: one frame later the music starts from the beginning; false: stops it at once.
    void PlayMusic(bool isPlay);
    // The saved music level reaches the run music when it starts and whenever the level changes.
    void ApplyMusicLevel();
    // The clip of an entry; none for an index the table does not have.
    std::shared_ptr<eng::AudioClip> Clip(Sounds which) const;

  private:
    eng::Routine StartMusicNextFrame();
};
