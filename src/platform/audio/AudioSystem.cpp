/*
 * Tracks each playing of a clip as a voice and either hands it to the Mixer of an open device or
 * counts down its remaining seconds in Advance. The public calls work on _voices, which has no
 * lock, while SDL's audio thread enters only through DeviceCallback, which renders the mixer into
 * _scratch and converts that to the device's layout. Device voices end when the mixer drops them,
 * silent one-shots when their seconds run out, and Advance sweeps out both.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace eng {
namespace {
constexpr int kFrequency = 44100;
constexpr int kChunkSamples = 1024;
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
    if (Mix_OpenAudio(kFrequency, AUDIO_F32SYS, 2, kChunkSamples) != 0) {
        Log::Warning(std::string("audio: no audio device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The device can open with other settings than those asked for, so the real ones are read
    // back: the mixer needs the real rate, and the callback can write only 32-bit float or 16-bit
    // samples.
    int rate = kFrequency, channels = 2;
    Uint16 format = AUDIO_F32SYS;
    Mix_QuerySpec(&rate, &format, &channels);
    if ((format != AUDIO_F32SYS && format != AUDIO_S16SYS) || channels < 1 || rate <= 0) {
        Log::Warning("audio: no audio device (it offers format " + std::to_string(format) + " with " +
                     std::to_string(channels) + " channels); the game runs silent");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    _deviceFloat = format == AUDIO_F32SYS;
    _deviceChannels = channels;
    _mixer = std::make_unique<Mixer>(rate);
    // Applies a pause made while no mixer existed, since SetPaused then only records the flag.
    _mixer->SetPaused(_paused);
    // The first device is generation 1, so a clip's initial 0 matches none.
    ++_deviceGeneration;
    _open = true;
    // The whole mix is ours: SDL_mixer's own channels stay idle and the hook fills the stream.
    Mix_HookMusic(&AudioSystem::DeviceCallback, this);
    // Voices started while silent keep being counted by Advance; they are not moved to the device.
    return true;
}

void AudioSystem::DeviceCallback(void* self, uint8_t* stream, int bytes) {
    auto& system = *static_cast<AudioSystem*>(self);
    const std::size_t sampleBytes = system._deviceFloat ? sizeof(float) : sizeof(int16_t);
    const auto channels = std::size_t(system._deviceChannels);
    // With 16-bit stereo, 4096 bytes make 4096 / (2 * 2) = 1024 frames; the scratch then holds
    // 2048 floats, because the mix is stereo whatever the device's channel count.
    const std::size_t frames = std::size_t(std::max(bytes, 0)) / (sampleBytes * channels);
    system._scratch.resize(frames * 2);
    system._mixer->Render(system._scratch.data(), frames);
    const float* mix = system._scratch.data();
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c) {
            // Mono takes both sides; channels past the front pair stay silent.
            const float v = channels == 1 ? 0.5f * (mix[2 * f] + mix[2 * f + 1])
                            : c < 2       ? mix[2 * f + c]
                                          : 0.0f;
            const std::size_t at = (f * channels + c) * sampleBytes;
            if (system._deviceFloat) {
                std::memcpy(stream + at, &v, sizeof v);
            } else {
                // Clamped first, since the cast cannot hold values outside int16_t; 0.5 becomes
                // lround(16383.5) = 16384.
                const auto s = int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
                std::memcpy(stream + at, &s, sizeof s);
            }
        }
}

void AudioSystem::Close() {
    if (!_open) return;
    // The callback uses _mixer without a check, so the hook is removed and the device closed
    // before the mixer is destroyed.
    Mix_HookMusic(nullptr, nullptr);
    // Device voices end with the device; silent ones go on being counted.
    for (auto it = _voices.begin(); it != _voices.end();) {
        if (it->second.onDevice)
            it = _voices.erase(it);
        else
            ++it;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _mixer.reset();
    for (auto& weak : _prepared)
        if (auto clip = weak.lock()) clip->ReleaseChunk();
    _prepared.clear();
    _open = false;
}

int AudioSystem::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) return 0;
    // After INT_MAX the ids start again at 1, so 0 is never given out.
    const int id = _nextVoice;
    _nextVoice = _nextVoice == INT_MAX ? 1 : _nextVoice + 1;

    Voice voice;
    voice.clip = clip;
    voice.loop = loop;
    voice.remaining = clip->Length();
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    // A one-shot of an unready clip is not marked as waiting: it runs out in silence even if the
    // samples arrive halfway.
    if (_open && !clip->Ready())
        // A clip still being made plays silently; a loop joins the device when it is ready.
        voice.waiting = loop;
    else if (_open)
        StartOnDevice(id, voice);
    _voices.emplace(id, std::move(voice));
    return id;
}

void AudioSystem::StartOnDevice(int id, Voice& voice) {
    const std::shared_ptr<AudioClip>& clip = voice.clip;
    // Read before DeviceSamples, which may make the copy; only a clip that had none for this
    // device is added to _prepared, so replaying it adds no second entry.
    const bool had = clip->_device && clip->_deviceGeneration == _deviceGeneration;
    auto samples = clip->DeviceSamples(_deviceGeneration, _mixer->SampleRate());
    if (!samples) return;
    if (!had) {
        std::erase_if(_prepared, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
        _prepared.push_back(clip);
    }
    _mixer->Play(id, std::move(samples), voice.volume, voice.loop);
    voice.onDevice = true;
}

float AudioSystem::MixedVolume(int voice) const {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return 0.0f;
    if (_open && !it->second.onDevice) return 0.0f;
    return it->second.volume;
}

bool AudioSystem::OnDevice(int voice) const {
    auto it = _voices.find(voice);
    return it != _voices.end() && it->second.onDevice && _mixer && _mixer->Playing(voice);
}

std::size_t AudioSystem::DeviceVoiceCount() const { return _mixer ? _mixer->VoiceCount() : 0; }

void AudioSystem::Stop(int voice) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    if (it->second.onDevice && _mixer) _mixer->Stop(voice);
    _voices.erase(it);
}

void AudioSystem::SetVolume(int voice, float volume) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    // Stored for silent voices too, so a waiting loop joins the device at the latest volume.
    it->second.volume = std::clamp(volume, 0.0f, 1.0f);
    if (it->second.onDevice && _mixer) _mixer->SetVolume(voice, it->second.volume);
}

bool AudioSystem::VoiceLive(int id, const Voice& voice) const {
    if (!voice.onDevice) return voice.loop || voice.remaining > 0.0;
    // The mixer erases a one-shot that has played through, so an id it no longer knows is
    // finished; the same goes for samples it refused.
    return _mixer && _mixer->Playing(id);
}

bool AudioSystem::IsPlaying(int voice) const {
    auto it = _voices.find(voice);
    return it != _voices.end() && VoiceLive(voice, it->second);
}

void AudioSystem::Advance(double seconds) {
    // Silent loops never run out. A silent one-shot with 0.5 s left has 0.2 after a 0.3 s step and
    // -0.1 after another, and the sweep below then removes it.
    if (!_paused && seconds > 0.0)
        for (auto& [id, voice] : _voices)
            if (!voice.onDevice && !voice.loop) voice.remaining -= seconds;
    if (_open)
        for (auto& [id, voice] : _voices)
            if (voice.waiting && voice.clip->Ready()) {
                voice.waiting = false;
                StartOnDevice(id, voice);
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
    if (_mixer) _mixer->SetPaused(paused);
}

} // namespace eng
