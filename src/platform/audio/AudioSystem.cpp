/*
 * Keeps a table of voices and plays each either on an SDL_mixer channel or by counting down its
 * seconds in silence. Play picks a channel and a volume that fits the headroom, and Advance ages
 * the voices, moves waiting loops onto the device and drops what has ended. A channel number alone
 * doesn't identify a voice, because channels are reused: _channelVoice says which id owns each
 * one, and it is checked before a channel is touched. Open and Close may alternate, and silent
 * voices live through both.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioClip.h"
#include "platform/engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <string>

namespace eng {
namespace {
constexpr int kFrequency = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kMixChannels = 32;

// Rounded down: the mix's headroom is worked out on these volumes.
int MixVolume(float volume) { return int(std::clamp(volume, 0.0f, 1.0f) * float(MIX_MAX_VOLUME)); }
// Below this an effect is not worth a channel.
constexpr float kInaudible = 0.02f;
} // namespace

AudioSystem& AudioSystem::Get() {
    // Never destroyed: sources and clips torn down at exit may still call in.
    static AudioSystem* system = new AudioSystem;
    return *system;
}

AudioSystem::~AudioSystem() { Close(); }

bool AudioSystem::Open() {
    if (_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no audio device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
        Log::Warning(std::string("audio: no audio device (") + Mix_GetError() + "); the game runs silent");
        // The audio subsystem was started above, so a failed open gives it back here; Close
        // returns early while _open is false and would not.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const int channels = Mix_AllocateChannels(kMixChannels);
    // 0 marks a channel that no voice has taken; ids start at 1.
    _channelVoice.assign(std::size_t(std::max(channels, 0)), 0);
    ++_deviceGeneration;
    _open = true;
    // Voices started while silent keep being counted by Advance; they are not moved to the device.
    if (_paused) Mix_Pause(-1);
    return true;
}

void AudioSystem::Close() {
    if (!_open) return;
    // Channels are halted before the clips release their chunks, so the mixer is not reading
    // samples while they are freed.
    Mix_HaltChannel(-1);
    // Device voices end with the device; silent ones go on being counted.
    for (auto it = _voices.begin(); it != _voices.end();) {
        if (it->second.channel >= 0)
            it = _voices.erase(it);
        else
            ++it;
    }
    for (auto& weak : _prepared)
        if (auto clip = weak.lock()) clip->ReleaseChunk();
    _prepared.clear();
    _channelVoice.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _open = false;
}

int AudioSystem::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) return 0;
    const int id = _nextVoice;
    // After INT_MAX the count returns to 1, which avoids signed overflow and keeps 0 free to mean
    // no voice.
    _nextVoice = _nextVoice == INT_MAX ? 1 : _nextVoice + 1;

    Voice voice;
    voice.clip = clip;
    voice.loop = loop;
    voice.remaining = clip->Length();
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    if (_open && !clip->Ready()) {
        // A clip still being made plays silently; a loop joins the device when it is ready.
        voice.waiting = loop;
        voice.mixed = 0;
    } else if (_open) {
        StartOnDevice(id, voice);
    } else {
        voice.mixed = voice.volume;
    }
    // Worked out before the voice is moved into the map. The squeeze itself has to wait until
    // after the emplace, because Load counts only voices in the map.
    const bool squeeze = loop && voice.channel >= 0;
    _voices.emplace(id, std::move(voice));
    if (squeeze) SqueezeEffects();
    return id;
}

void AudioSystem::StartOnDevice(int id, Voice& voice) {
    const std::shared_ptr<AudioClip>& clip = voice.clip;
    // Tells whether ChunkFor is about to make a new copy. Only then is the clip added to
    // _prepared, so replaying it on the same device doesn't list it again.
    const bool hadChunk = clip->_chunk && clip->_chunkGeneration == _deviceGeneration;
    Mix_Chunk* chunk = clip->ChunkFor(_deviceGeneration);
    if (chunk && !hadChunk) {
        std::erase_if(_prepared, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
        _prepared.push_back(clip);
    }
    // Pick an idle channel first so its volume is set before the first sample is mixed.
    int channel = chunk ? Mix_GroupAvailable(-1) : -1;
    if (!voice.loop) {
        // An effect gets what the voices on the device leave of the headroom.
        float loops = 0, effects = 0;
        // Id 0 excludes no voice, and a new effect is not in the map yet, so this is the load of
        // the others. With a loop at volume 0.5 and peak 0.8 the loops take 0.4 and leave room for
        // 0.5; an effect asked for at 0.7 with peak 1.0 is then mixed at 0.5.
        Load(0, loops, effects);
        const float peak = clip->PeakFrom(0);
        const float room = std::max(kMixCeiling - loops - effects, 0.0f);
        voice.mixed = peak > 0 ? std::min(voice.volume, room / peak) : voice.volume;
        if (peak > 0 && voice.mixed < kInaudible) channel = -1; // the mix is full
    } else {
        voice.mixed = voice.volume;
    }
    if (channel >= 0 && std::size_t(channel) < _channelVoice.size()) {
        Mix_Volume(channel, MixVolume(voice.mixed));
        if (Mix_PlayChannel(channel, chunk, voice.loop ? -1 : 0) == channel) {
            voice.channel = channel;
            _channelVoice[std::size_t(channel)] = id;
            // An earlier Mix_Pause(-1) doesn't hold back a channel started after it, so the new
            // one is paused by itself.
            if (_paused) Mix_Pause(channel);
        }
    }
    // No free channel, a full mix or a clip the device refused: counted by Advance, silently.
    if (voice.channel < 0) voice.mixed = 0;
}

float AudioSystem::Contribution(const Voice& voice) {
    if (voice.channel < 0 || !voice.clip) return 0.0f;
    // A loop comes round again: its whole clip counts.
    return voice.mixed * voice.clip->PeakFrom(voice.loop ? 0.0 : voice.age);
}

void AudioSystem::Load(int except, float& loops, float& effects) const {
    loops = effects = 0;
    for (const auto& [id, voice] : _voices) {
        if (id == except || !VoiceLive(id, voice)) continue;
        (voice.loop ? loops : effects) += Contribution(voice);
    }
}

void AudioSystem::ApplyVolume(const Voice& voice) {
    if (_open && voice.channel >= 0) Mix_Volume(voice.channel, MixVolume(voice.mixed));
}

void AudioSystem::SqueezeEffects() {
    float loops = 0, effects = 0;
    Load(0, loops, effects);
    if (effects <= 0 || loops + effects <= kMixCeiling) return;
    // Scales all live effects by one factor, which keeps their balance. With loops at 0.6 and
    // effects at 0.6, 0.3 is left, so f is 0.5. Loops at or above the ceiling give 0 and mute the
    // effects.
    const float f = std::max(kMixCeiling - loops, 0.0f) / effects;
    for (auto& [id, voice] : _voices) {
        if (voice.loop || voice.channel < 0 || !VoiceLive(id, voice)) continue;
        voice.mixed *= f;
        ApplyVolume(voice);
    }
}

float AudioSystem::MixedVolume(int voice) const {
    auto it = _voices.find(voice);
    return it == _voices.end() ? 0.0f : it->second.mixed;
}

void AudioSystem::Stop(int voice) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    const int channel = it->second.channel;
    // Once a newer voice has taken the channel, halting it would cut off that newer sound.
    if (_open && channel >= 0 && _channelVoice[std::size_t(channel)] == voice) {
        Mix_HaltChannel(channel);
        _channelVoice[std::size_t(channel)] = 0;
    }
    _voices.erase(it);
}

void AudioSystem::SetVolume(int voice, float volume) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    Voice& v = it->second;
    volume = std::clamp(volume, 0.0f, 1.0f);
    v.volume = volume;
    if (!_open || v.channel < 0 || _channelVoice[std::size_t(v.channel)] != voice) {
        // A voice off the device only records the request; a waiting loop picks up the new volume
        // when StartOnDevice runs.
        if (v.channel < 0) v.mixed = _open ? 0.0f : volume;
        return;
    }
    if (v.loop) {
        v.mixed = volume;
        ApplyVolume(v);
        SqueezeEffects();
        return;
    }
    float loops = 0, effects = 0;
    // The voice leaves itself out, otherwise its old level would use up the room it is asking for.
    Load(voice, loops, effects);
    const float peak = v.clip ? v.clip->PeakFrom(v.age) : 0.0f;
    const float room = std::max(kMixCeiling - loops - effects, 0.0f);
    v.mixed = peak > 0 ? std::min(volume, room / peak) : volume;
    ApplyVolume(v);
}

bool AudioSystem::VoiceLive(int id, const Voice& voice) const {
    if (voice.channel < 0) return voice.loop || voice.remaining > 0.0;
    if (!_open) return false;
    // Mix_Playing stays non-zero for a paused channel, so pausing doesn't make voices look
    // finished.
    return _channelVoice[std::size_t(voice.channel)] == id && Mix_Playing(voice.channel) != 0;
}

bool AudioSystem::IsPlaying(int voice) const {
    auto it = _voices.find(voice);
    return it != _voices.end() && VoiceLive(voice, it->second);
}

void AudioSystem::Advance(double seconds) {
    if (!_paused && seconds > 0.0)
        for (auto& [id, voice] : _voices) {
            voice.age += seconds;
            if (voice.channel < 0 && !voice.loop) voice.remaining -= seconds;
        }
    // Waiting loops are started before the sweep below. StartOnDevice and SqueezeEffects change
    // voices in place and never add or erase any, so the loop over the map stays valid.
    if (_open)
        for (auto& [id, voice] : _voices)
            if (voice.waiting && voice.clip->Ready()) {
                voice.waiting = false;
                StartOnDevice(id, voice);
                if (voice.channel >= 0) SqueezeEffects();
            }
    for (auto it = _voices.begin(); it != _voices.end();) {
        if (!VoiceLive(it->first, it->second))
            it = _voices.erase(it);
        else
            ++it;
    }
}

void AudioSystem::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    if (!_open) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

} // namespace eng
