/*
 * Settles level and clip before touching the control, so a silent cue never adds an audio source
 * to it.
 */
#include "audio/UiCue.h"

#include "audio/SoundManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"

void UiCue::Play(eng::GameObject& on, Sounds sound) {
    const float level = PlayerPrefManager::soundStatus();
    if (level == 0.0f || !SoundManager::instance) return;
    auto clip = SoundManager::instance->Clip(sound);
    if (!clip) return;
    auto* source = on.GetComponent<eng::AudioSource>();
    if (!source) source = on.AddComponent<eng::AudioSource>();
    // Set again for each cue, because a reused source may still hold an earlier level.
    source->volume = level;
    source->PlayOneShot(clip);
}
