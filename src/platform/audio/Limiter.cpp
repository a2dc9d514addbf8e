#include "platform/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace eng {

Limiter::Limiter(int sampleRate, float ceiling, double attackSeconds, double releaseSeconds)
    : _ceiling(ceiling) {
    const double rate = std::max(sampleRate, 1);
    _lookahead = std::max<std::size_t>(1, std::size_t(std::lround(attackSeconds * rate)));
    _release = float(1.0 - std::exp(-1.0 / std::max(releaseSeconds * rate, 1.0)));
    Reset();
}

void Limiter::Reset() {
    _delay.assign(_lookahead * 2, 0.0f);
    _needed.assign(_lookahead + 1, 1.0f);
    _held.assign(_lookahead, 1.0f);
    _pos = _neededPos = 0;
    _lastHeld = _gain = 1.0f;
}

// Each frame's needed gain is held over the next look-ahead frames (the window's minimum), and the
// held gain is averaged over the look-ahead: every held value that the average takes for a frame
// already covers that frame, so the ramped gain is never above what the frame needs.
void Limiter::Process(float* stereo, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = stereo + 2 * f;
        const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
        // A NaN from a broken clip must not poison the gain: it needs no limiting and is cut below.
        _needed[_neededPos] = peak > _ceiling ? _ceiling / peak : 1.0f;
        _neededPos = (_neededPos + 1) % _needed.size();
        float held = *std::min_element(_needed.begin(), _needed.end());
        held = std::min(held, _lastHeld + (1.0f - _lastHeld) * _release);
        _lastHeld = held;
        _held[_pos] = held;
        float sum = 0.0f;
        for (float h : _held) sum += h;
        _gain = sum / float(_lookahead);

        float* delayed = _delay.data() + 2 * _pos;
        const float outL = delayed[0] * _gain, outR = delayed[1] * _gain;
        delayed[0] = frame[0];
        delayed[1] = frame[1];
        _pos = (_pos + 1) % _lookahead;
        // Rounding in the average could leave a hair over the ceiling; NaN becomes silence.
        frame[0] = std::isnan(outL) ? 0.0f : std::clamp(outL, -_ceiling, _ceiling);
        frame[1] = std::isnan(outR) ? 0.0f : std::clamp(outR, -_ceiling, _ceiling);
    }
}

} // namespace eng
