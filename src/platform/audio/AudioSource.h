#pragma once
// Plays clips on its object. Without an audio device it keeps the same bookkeeping in silence.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"

namespace eng {

class AudioClip;

class AudioSource : public Component {
  public:
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    float volume = 1; // 0..1
    bool loop = false;
    bool playOnAwake = false;

    void Play(); // restarts the source's own clip
    void Stop(); // stops the source's clip and its one-shots
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    bool IsPlaying() const;
    void SetVolume(float v);

    void OnAttached() override;
    void OnHierarchyActiveChanged(bool active) override;
    void OnRemoved() override;

  private:
    int _voice = 0;
    std::vector<int> _oneShots;
};

} // namespace eng
