/*
 * Sums the voices into the caller's buffer and limits the result, with one mutex guarding the
 * voices, the limiter and the pause flag. Render advances each voice and erases finished one-shots
 * itself, which is how Playing turns false without a Stop.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>

namespace eng {

Mixer::Mixer(int sampleRate) : _sampleRate(sampleRate), _limiter(sampleRate) {}

void Mixer::Play(int id, Samples samples, float volume, bool loop) {
    // Fewer than two floats hold no stereo frame; nothing is added for such samples.
    if (!samples || samples->size() < 2) return;
    std::lock_guard lock(_mutex);
    _voices[id] = Voice{std::move(samples), 0, std::clamp(volume, 0.0f, 1.0f), loop};
}

void Mixer::Stop(int id) {
    std::lock_guard lock(_mutex);
    _voices.erase(id);
}

void Mixer::StopAll() {
    std::lock_guard lock(_mutex);
    _voices.clear();
    // Drops the frames still delayed in the limiter, so no tail of the old mix is heard.
    _limiter.Reset();
}

void Mixer::SetVolume(int id, float volume) {
    std::lock_guard lock(_mutex);
    auto it = _voices.find(id);
    if (it != _voices.end()) it->second.volume = std::clamp(volume, 0.0f, 1.0f);
}

bool Mixer::Playing(int id) const {
    std::lock_guard lock(_mutex);
    return _voices.contains(id);
}

std::size_t Mixer::VoiceCount() const {
    std::lock_guard lock(_mutex);
    return _voices.size();
}

void Mixer::SetPaused(bool paused) {
    std::lock_guard lock(_mutex);
    _paused = paused;
}

float Mixer::LimiterGain() const {
    std::lock_guard lock(_mutex);
    return _limiter.Gain();
}

void Mixer::Render(float* out, std::size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard lock(_mutex);
    if (_paused) return;
    for (auto it = _voices.begin(); it != _voices.end();) {
        Voice& v = it->second;
        const std::vector<float>& s = *v.samples;
        const std::size_t length = s.size() / 2;
        std::size_t f = 0;
        while (f < frames && v.frame < length) {
            // A 1000-frame loop asked for 1024 frames copies 1000, wraps to 0 and copies 24 more;
            // a one-shot leaves those 24 silent.
            const std::size_t n = std::min(frames - f, length - v.frame);
            const float* in = s.data() + 2 * v.frame;
            float* o = out + 2 * f;
            for (std::size_t i = 0; i < 2 * n; ++i) o[i] += in[i] * v.volume;
            f += n;
            v.frame += n;
            if (v.frame == length && v.loop) v.frame = 0;
        }
        if (v.frame >= length && !v.loop)
            it = _voices.erase(it);
        else
            ++it;
    }
    // Runs even with no voices left, so the limiter's delayed frames still come out.
    _limiter.Process(out, frames);
}

} // namespace eng
