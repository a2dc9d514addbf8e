/*
 * Turns a component's play and stop calls into AudioSystem voices, which it remembers by id: one
 * for the source's own clip and a list for its one-shots. Deactivation, removal and destruction
 * all end in Stop, and a second Stop does nothing because the first clears the ids.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/GameObject.h"

namespace eng {

AudioSource::~AudioSource() { Stop(); }

void AudioSource::OnAttached() {
    if (playOnAwake && gameObject->ActiveInHierarchy()) Play();
}

void AudioSource::Play() {
    auto& audio = AudioSystem::Get();
    if (_voice) audio.Stop(_voice);
    _voice = clip ? audio.Play(clip, std::clamp(volume, 0.0f, 1.0f), loop) : 0;
}

void AudioSource::Stop() {
    auto& audio = AudioSystem::Get();
    if (_voice) audio.Stop(_voice);
    _voice = 0;
    for (int v : _oneShots) audio.Stop(v);
    _oneShots.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    auto& audio = AudioSystem::Get();
    // Ids of finished one-shots are dropped before a new one is added, so the list doesn't grow
    // with every shot fired.
    std::erase_if(_oneShots, [&](int v) { return !audio.IsPlaying(v); });
    _oneShots.push_back(audio.Play(oneShot, std::clamp(volume * volumeScale, 0.0f, 1.0f), false));
}

bool AudioSource::IsPlaying() const {
    auto& audio = AudioSystem::Get();
    if (_voice && audio.IsPlaying(_voice)) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(), [&](int v) { return audio.IsPlaying(v); });
}

void AudioSource::SetVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    // One-shots already started keep the volume they began with.
    if (_voice) AudioSystem::Get().SetVolume(_voice, volume);
}

void AudioSource::OnHierarchyActiveChanged(bool active) {
    if (!active) Stop();
}

void AudioSource::OnRemoved() { Stop(); }

} // namespace eng
