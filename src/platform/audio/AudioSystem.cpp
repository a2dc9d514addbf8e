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

int MixVolume(float volume) { return int(std::clamp(volume, 0.0f, 1.0f) * float(MIX_MAX_VOLUME) + 0.5f); }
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
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const int channels = Mix_AllocateChannels(kMixChannels);
    _channelVoice.assign(std::size_t(std::max(channels, 0)), 0);
    ++_deviceGeneration;
    _open = true;
    // Voices started while silent keep being counted by Advance; they are not moved to the device.
    if (_paused) Mix_Pause(-1);
    return true;
}

void AudioSystem::Close() {
    if (!_open) return;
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
    _nextVoice = _nextVoice == INT_MAX ? 1 : _nextVoice + 1;

    Voice voice;
    voice.clip = clip;
    voice.loop = loop;
    voice.remaining = clip->length();
    if (_open) {
        const bool hadChunk = clip->_chunk && clip->_chunkGeneration == _deviceGeneration;
        Mix_Chunk* chunk = clip->ChunkFor(_deviceGeneration);
        if (chunk && !hadChunk) {
            std::erase_if(_prepared, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
            _prepared.push_back(clip);
        }
        // Pick an idle channel first so its volume is set before the first sample is mixed.
        const int channel = chunk ? Mix_GroupAvailable(-1) : -1;
        if (channel >= 0 && std::size_t(channel) < _channelVoice.size()) {
            Mix_Volume(channel, MixVolume(volume));
            if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) == channel) {
                voice.channel = channel;
                _channelVoice[std::size_t(channel)] = id;
                if (_paused) Mix_Pause(channel);
            }
        }
        // No free channel (or a clip the device refused): the voice is counted by Advance, silently.
    }
    _voices.emplace(id, std::move(voice));
    return id;
}

void AudioSystem::Stop(int voice) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    const int channel = it->second.channel;
    if (_open && channel >= 0 && _channelVoice[std::size_t(channel)] == voice) {
        Mix_HaltChannel(channel);
        _channelVoice[std::size_t(channel)] = 0;
    }
    _voices.erase(it);
}

void AudioSystem::SetVolume(int voice, float volume) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    const int channel = it->second.channel;
    if (_open && channel >= 0 && _channelVoice[std::size_t(channel)] == voice)
        Mix_Volume(channel, MixVolume(volume));
}

bool AudioSystem::VoiceLive(int id, const Voice& voice) const {
    if (voice.channel < 0) return voice.loop || voice.remaining > 0.0;
    if (!_open) return false;
    return _channelVoice[std::size_t(voice.channel)] == id && Mix_Playing(voice.channel) != 0;
}

bool AudioSystem::IsPlaying(int voice) const {
    auto it = _voices.find(voice);
    return it != _voices.end() && VoiceLive(voice, it->second);
}

void AudioSystem::Advance(double seconds) {
    if (!_paused && seconds > 0.0)
        for (auto& [id, voice] : _voices)
            if (voice.channel < 0 && !voice.loop) voice.remaining -= seconds;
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
