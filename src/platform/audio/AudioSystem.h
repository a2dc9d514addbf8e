#pragma once
// The one audio device and its voices. A voice is one playing of a clip, named by an id > 0.
// The mix keeps headroom: the loudest samples still to come of every voice on the device, each at
// its volume, never add up past kMixCeiling of full scale, so no pile-up of effects clips. A looping
// voice (the music) plays at its own volume and one-shot effects fit in what is left: a new effect
// is played quieter, or not at all, when the mix is full, and effects already playing are turned
// down when a loop starts or gets louder.
// Without a device (none present, a broken driver, Open never called or failed) the system is
// silent: every call still works and a voice still "plays" for its clip's length, measured by the
// time the engine hands to Advance, so the game behaves the same with and without sound.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class AudioClip;

class AudioSystem {
  public:
    // Lives for the whole program; the engine calls Close on shutdown.
    static AudioSystem& Get();

    // Opens the default device at 44100 Hz stereo. On failure logs one warning
    // ("audio: no audio device (...); the game runs silent") and returns false. Opening an open
    // device returns true and changes nothing.
    bool Open();
    // Stops every voice and releases the device (clips made for it are released too).
    void Close();
    bool Available() const { return _open; }

    // Starts a voice of `clip` at `volume` (0..1, clamped); `loop` repeats it until Stop.
    // Returns a fresh voice id (> 0) whether or not a device is open; a null clip is ignored and
    // gives 0, which names no voice.
    int Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop);
    // Unknown or finished voices are ignored.
    void Stop(int voice);
    void SetVolume(int voice, float volume);
    // The volume a voice is mixed at on the device after the headroom rule (0 for a voice that is
    // not on the device); its requested volume otherwise.
    float MixedVolume(int voice) const;
    static constexpr float kMixCeiling = 0.9f;
    // A looping voice plays until stopped; a one-shot until its clip has played through (on the
    // device, or in seconds handed to Advance while silent or when the device had no free channel).
    bool IsPlaying(int voice) const;

    // The engine calls this once a frame with the unscaled frame time in seconds. Ticks the silent
    // voices (not while paused) and forgets finished ones.
    void Advance(double seconds);
    // Pauses or resumes everything, e.g. while the window has lost focus.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }
    // Voices that have not been found finished yet (for diagnostics and tests).
    std::size_t VoiceCount() const { return _voices.size(); }

    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

  private:
    AudioSystem() = default;

    struct Voice {
        // Held so the device copy outlives its playing.
        std::shared_ptr<AudioClip> clip;
        int channel = -1; // -1: counted by Advance instead of the device
        bool loop = false;
        double remaining = 0.0; // seconds left while counted by Advance
        double age = 0.0;       // seconds played (Advance's time, not while paused)
        float mixed = 0.0f;     // the volume it is mixed at on the device
        float volume = 1.0f;    // the volume asked for (0..1)
        bool waiting = false;   // a looping voice whose clip is still being made
    };
    bool VoiceLive(int id, const Voice& voice) const;
    // Puts the voice on a free mixer channel at what the headroom leaves; without one (or with a
    // full mix) it stays counted by Advance.
    void StartOnDevice(int id, Voice& voice);
    // The peak that a device voice can still add to the mix.
    static float Contribution(const Voice& voice);
    // What the device voices other than `except` can still add, effects and loops apart.
    void Load(int except, float& loops, float& effects) const;
    // Turns the effects down so that they fit beside the loops.
    void SqueezeEffects();
    void ApplyVolume(const Voice& voice);

    bool _open = false;
    bool _paused = false;
    // Each Open is a new device: clips compare this to know whether their device copy still fits.
    uint64_t _deviceGeneration = 0;
    int _nextVoice = 1;
    std::unordered_map<int, Voice> _voices;
    // Which voice last started on each mixer channel; a channel reused by a newer voice no longer
    // speaks for the older one.
    std::vector<int> _channelVoice;
    // Clips that made a device copy, released on Close.
    std::vector<std::weak_ptr<AudioClip>> _prepared;
};

} // namespace eng
