/*
 * Keeps the effect clips and the run music's source behind one shared instance. Starting the music
 * goes through a routine that waits a frame, applies the saved level and then plays, while
 * stopping acts on the source directly.
 */
#include "audio/SoundManager.h"

#include "flow/PlayerPrefManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

SoundManager* SoundManager::instance = nullptr;

void SoundManager::Awake() {
    if (instance && instance != this) {
        eng::Destroy(gameObject);
        return;
    }
    instance = this;
    gameObject->DontDestroyOnLoad();
}

void SoundManager::OnDestroy() {
    // A duplicate destroyed by Awake also ends here and must leave the surviving instance
    // registered.
    if (instance == this) instance = nullptr;
}

void SoundManager::PlayMusic(bool isPlay) {
    if (isPlay) {
        StartRoutine(StartMusicNextFrame());
    } else if (musicSource) {
        musicSource->Stop();
    }
}

eng::Routine SoundManager::StartMusicNextFrame() {
    co_await eng::NextFrame();
    // Tested after the wait because PlayMusic starts this routine without looking at the source.
    if (!musicSource) co_return;
    ApplyMusicLevel();
    musicSource->Play();
}

void SoundManager::ApplyMusicLevel() {
    if (musicSource) musicSource->SetVolume(PlayerPrefManager::musicStatus());
}

std::shared_ptr<eng::AudioClip> SoundManager::Clip(Sounds which) const {
    const auto i = size_t(which);
    return i < soundClips.size() ? soundClips[i] : nullptr;
}
