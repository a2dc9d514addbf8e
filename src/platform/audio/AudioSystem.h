#pragma once
// The one audio device and its voices. A voice is one playing of a clip, named by an id > 0.
// Every voice is heard at the volume asked for: the game's own Mixer sums them all and limits the
// sum, so however many effects pile up on the music none is turned down or dropped, and the output
// never clips.
// Without a device (none present, a broken driver, Open never called or failed) the system is
// silent: every call still works and a voice still "plays" for its clip's length, measured by the
// time the engine hands to Advance, so the game behaves the same with and without sound.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class AudioClip;
class Mixer;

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
    // The volume a voice is mixed at: the one asked for, or 0 while an open device cannot play it
    // yet (a clip still being made). 0 for an unknown voice.
    float MixedVolume(int voice) const;
    // True while the voice is in the device's mix.
    bool OnDevice(int voice) const;
    // A looping voice plays until stopped; a one-shot until its clip has played through (on the
    // device, or in seconds handed to Advance while silent).
    bool IsPlaying(int voice) const;

    // The engine calls this once a frame with the unscaled frame time in seconds. Ticks the silent
    // voices (not while paused) and forgets finished ones.
    void Advance(double seconds);
    // Pauses or resumes everything, e.g. while the window has lost focus.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }
    // Voices that have not been found finished yet (for diagnostics and tests).
    std::size_t VoiceCount() const { return _voices.size(); }
    // Voices in the device's mix.
    std::size_t DeviceVoiceCount() const;

    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

  private:
    AudioSystem() = default;

    struct Voice {
        // Held so the mixer's copy outlives its playing.
        std::shared_ptr<AudioClip> clip;
        bool onDevice = false; // false: counted by Advance instead of the device
        bool loop = false;
        double remaining = 0.0; // seconds left while counted by Advance
        float volume = 1.0f;    // the volume asked for (0..1)
        bool waiting = false;   // a looping voice whose clip is still being made
    };
    bool VoiceLive(int id, const Voice& voice) const;
    // Hands the voice to the mixer; a clip with no samples stays counted by Advance.
    void StartOnDevice(int id, Voice& voice);
    static void DeviceCallback(void* self, uint8_t* stream, int bytes);

    bool _open = false;
    bool _paused = false;
    // Each Open is a new device: clips compare this to know whether their device copy still fits.
    uint64_t _deviceGeneration = 0;
    int _nextVoice = 1;
    std::unordered_map<int, Voice> _voices;
    std::unique_ptr<Mixer> _mixer;
    // The device's sample layout, read once it is open.
    int _deviceChannels = 2;
    bool _deviceFloat = true;
    std::vector<float> _scratch; // the callback's stereo mix, before the device's layout
    // Clips that made a device copy, released on Close.
    std::vector<std::weak_ptr<AudioClip>> _prepared;
};

} // namespace eng
