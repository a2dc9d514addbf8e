#pragma once
// A look-ahead peak limiter for interleaved stereo floats. Below the ceiling it passes the signal
// through unchanged (only delayed); a peak above it is met by a gain that ramps down over the
// attack time before the peak arrives and recovers over the release time, so the output never
// exceeds the ceiling and never steps in level. Not thread-safe: one caller at a time.
#include <cstddef>
#include <vector>

namespace eng {

class Limiter {
  public:
    // -0.5 dBFS: the output stays under full scale with room for the device's own conversion.
    static constexpr float kCeiling = 0.944f;
    static constexpr double kAttackSeconds = 0.0015;
    static constexpr double kReleaseSeconds = 0.08;

    explicit Limiter(int sampleRate, float ceiling = kCeiling, double attackSeconds = kAttackSeconds,
                     double releaseSeconds = kReleaseSeconds);

    // Limits `frames` stereo frames in place. The output lags the input by LatencyFrames().
    void Process(float* stereo, std::size_t frames);
    std::size_t LatencyFrames() const { return _lookahead; }
    // The gain applied to the latest frame put out (1 when nothing is limited).
    float Gain() const { return _gain; }
    float Ceiling() const { return _ceiling; }
    // Forgets the delayed frames and the gain (a device that restarts).
    void Reset();

  private:
    float _ceiling;
    std::size_t _lookahead; // attack, in frames
    float _release;         // share of the way back to 1 that the gain climbs per frame
    std::size_t _pos = 0;
    std::vector<float> _delay;  // _lookahead stereo frames
    std::vector<float> _needed; // the gain each of the last _lookahead + 1 frames needs
    std::vector<float> _held;   // the last _lookahead held gains, averaged into the ramp
    std::size_t _neededPos = 0;
    float _lastHeld = 1.0f;
    float _gain = 1.0f;
};

} // namespace eng
