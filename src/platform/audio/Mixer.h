#pragma once
// The game's own mix: every voice is summed in floating point at its volume, with no headroom
// rule and no voice turned down for another, and the sum goes through a Limiter so the output
// never clips. The device's callback thread renders; the main thread starts, stops and asks about
// voices. All members lock, so both sides may call at once.
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/audio/Limiter.h"

namespace eng {

class Mixer {
  public:
    // Interleaved stereo frames at the mixer's rate, full scale at ±1.
    using Samples = std::shared_ptr<const std::vector<float>>;

    explicit Mixer(int sampleRate);

    int SampleRate() const { return _sampleRate; }
    // Starts voice `id` from the first frame of `samples` (an id in use is replaced). `volume` is
    // clamped to 0..1. A one-shot leaves the mix after its last frame; a loop plays until Stop.
    void Play(int id, Samples samples, float volume, bool loop);
    void Stop(int id);
    void StopAll();
    void SetVolume(int id, float volume);
    // True from Play until the voice has played through or is stopped.
    bool Playing(int id) const;
    std::size_t VoiceCount() const;
    // While paused the mix renders silence and the voices hold their place.
    void SetPaused(bool paused);

    // Writes `frames` stereo frames of the limited mix (overwriting `out`) and moves every voice on.
    void Render(float* out, std::size_t frames);
    // The limiter's gain at the last frame rendered (1: nothing limited).
    float LimiterGain() const;

  private:
    struct Voice {
        Samples samples;
        std::size_t frame = 0;
        float volume = 1.0f;
        bool loop = false;
    };
    int _sampleRate;
    mutable std::mutex _mutex;
    std::unordered_map<int, Voice> _voices;
    Limiter _limiter;
    bool _paused = false;
};

} // namespace eng
