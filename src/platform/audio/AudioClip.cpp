/*
 * Holds a sound as 16-bit samples and prepares it for playing. Clips come from raw samples, a WAV
 * file or a source that delivers later, and all pass the checks in FromPcm, so the rest can divide
 * by channel count and rate. On request a clip builds a float stereo copy at the audio device's
 * rate and keeps it until it is released or the device changes. A deferred clip knows its length
 * from the start but has no samples until Ready takes them in.
 */
#include "platform/audio/AudioClip.h"

#include "platform/engine/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {
namespace {

// Written low byte first because WAV is little-endian whatever the machine: 0x1234 goes out as 34,
// then 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xffff);
    PutU16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

constexpr int kMaxSampleRate = 384000;

} // namespace

// Needs channels and rate already checked, since both are divisors here.
AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate, int channels)
    : _name(std::move(name)), _samples(std::move(samples)), _sampleRate(sampleRate), _channels(channels) {
    _frames = _samples.size() / std::size_t(_channels);
    _length = double(_frames) / double(_sampleRate);
    ComputePeaks();
}

// Blocks hold whole frames with all channels together: 44100 Hz stereo gives 441 x 2 = 882
// samples. The block count rounds up so that a short tail gets its own entry.
void AudioClip::ComputePeaks() {
    const std::size_t block =
        std::max<std::size_t>(1, std::size_t(_sampleRate / 100)) * std::size_t(_channels);
    _peakFrom.assign((_samples.size() + block - 1) / block, 0.0f);
    for (std::size_t i = 0; i < _samples.size(); ++i) {
        const float a = std::abs(float(_samples[i])) / 32768.0f;
        float& peak = _peakFrom[i / block];
        peak = std::max(peak, a);
    }
    // Running backwards turns each block's peak into the loudest from there to the end: 0.1, 0.8,
    // 0.3 becomes 0.8, 0.8, 0.3.
    for (std::size_t b = _peakFrom.size(); b-- > 1;)
        _peakFrom[b - 1] = std::max(_peakFrom[b - 1], _peakFrom[b]);
}

// Gives the loudest level still to come, 0 to 1. 0.025 seconds falls in block 2, so the answer
// covers the sound from about 20 ms on; past the end, or before a deferred clip's samples arrive,
// it is 0.
float AudioClip::PeakFrom(double seconds) const {
    if (_peakFrom.empty()) return 0.0f;
    const double b = std::max(seconds, 0.0) * 100.0; // blocks of 10 ms
    if (b >= double(_peakFrom.size())) return 0.0f;
    return _peakFrom[std::size_t(b)];
}

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, std::vector<int16_t> samples, int sampleRate,
                                              int channels) {
    if (channels != 1 && channels != 2) {
        Log::Error("audio: clip '" + name + "': channels is " + std::to_string(channels) +
                   ", expected 1 or 2");
        return nullptr;
    }
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate) {
        Log::Error("audio: clip '" + name + "': sample rate is " + std::to_string(sampleRate) +
                   " Hz, expected 1.." + std::to_string(kMaxSampleRate));
        return nullptr;
    }
    if (samples.size() % std::size_t(channels) != 0) {
        Log::Error("audio: clip '" + name + "': " + std::to_string(samples.size()) +
                   " samples is not a whole number of stereo frames");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), std::move(samples), sampleRate, channels));
}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, std::size_t frames, int sampleRate,
                                               int channels, SampleSource source) {
    // Passing no samples reuses the channel and rate checks; the frame count and length of 0 this
    // leaves are then replaced by the promised ones.
    auto clip = FromPcm(std::move(name), {}, sampleRate, channels);
    if (!clip) return nullptr;
    clip->_frames = frames;
    clip->_length = double(frames) / double(sampleRate);
    clip->_source = std::move(source);
    return clip;
}

bool AudioClip::Ready() {
    // Without a source the clip is either complete or was delivered at the wrong size; the latter
    // has frames but no samples, so it stays not ready for good.
    if (!_source) return !_samples.empty() || _frames == 0;
    std::vector<int16_t> made;
    // False means not finished yet: the source is kept and asked again on the next call.
    if (!_source(made)) return false;
    _source = nullptr;
    if (made.size() != _frames * std::size_t(_channels)) {
        Log::Error("audio: clip '" + _name + "' arrived with " + std::to_string(made.size()) +
                   " samples, expected " + std::to_string(_frames * std::size_t(_channels)) +
                   "; it stays silent");
        return false;
    }
    _samples = std::move(made);
    ComputePeaks();
    return true;
}

std::shared_ptr<AudioClip> AudioClip::FromWavFile(const std::string& path) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &bytes)) {
        Log::Error("audio: cannot load WAV file '" + path + "': " + SDL_GetError());
        return nullptr;
    }
    // Keep what the game can pan: more than two channels fold down to stereo.
    const int channels = spec.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    // Source and target rate are the same, so only sample format and channel count change here;
    // DeviceSamples deals with the rate. The result is negative on error, 0 when nothing needs
    // converting and 1 when SDL_ConvertAudio must run.
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                        Uint8(channels), spec.freq);
    if (built < 0) {
        Log::Error("audio: cannot convert WAV file '" + path + "': " + SDL_GetError());
        SDL_FreeWAV(data);
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the input.
    std::vector<uint8_t> work(std::size_t(bytes) * std::size_t(std::max(1, cvt.len_mult)));
    if (bytes > 0) std::memcpy(work.data(), data, bytes);
    SDL_FreeWAV(data);
    std::size_t outBytes = bytes;
    if (built == 1) {
        cvt.buf = work.data();
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) < 0) {
            Log::Error("audio: cannot convert WAV file '" + path + "': " + SDL_GetError());
            return nullptr;
        }
        outBytes = std::size_t(cvt.len_cvt);
    }
    const std::size_t frameBytes = sizeof(int16_t) * std::size_t(channels);
    // Rounds down to whole frames: 4002 bytes of stereo give 1000 frames, 2000 samples, and the
    // odd 2 bytes are dropped, which FromPcm would otherwise refuse.
    std::vector<int16_t> samples((outBytes / frameBytes) * std::size_t(channels));
    if (!samples.empty()) std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
    return FromPcm(path, std::move(samples), spec.freq, channels);
}

std::vector<uint8_t> AudioClip::EncodeWav() const {
    // The header takes 44 bytes; the RIFF size leaves out its first 8, hence 36 plus the data. A
    // deferred clip that is not ready yields a header with no data.
    const uint32_t dataBytes = uint32_t(_samples.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1); // integer PCM
    PutU16(out, uint32_t(_channels));
    PutU32(out, uint32_t(_sampleRate));
    PutU32(out, uint32_t(_sampleRate * _channels * 2));
    PutU16(out, uint32_t(_channels * 2));
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (int16_t s : _samples) PutU16(out, uint16_t(s));
    return out;
}

std::shared_ptr<const std::vector<float>> AudioClip::DeviceSamples(uint64_t deviceGeneration, int rate) {
    if (_deviceGeneration != deviceGeneration) {
        // Made for a device that has since closed (its rate may differ): start over.
        ReleaseChunk();
        _deviceGeneration = deviceGeneration;
    }
    // A copy already made is returned whatever rate is passed, so a new rate needs a new
    // generation. Null means there is nothing to play yet, and a later call tries again.
    if (_device || !Ready() || _samples.empty() || rate <= 0) return _device;
    const std::size_t frames = _samples.size() / std::size_t(_channels);
    // Clamping the channel makes a mono clip give the same sample to left and right.
    auto sample = [&](std::size_t frame, int channel) {
        return float(
                   _samples[frame * std::size_t(_channels) + std::size_t(std::min(channel, _channels - 1))]) /
               32768.0f;
    };
    auto out = std::make_shared<std::vector<float>>();
    if (rate == _sampleRate) {
        out->resize(frames * 2);
        for (std::size_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c) (*out)[2 * f + std::size_t(c)] = sample(f, c);
    } else {
        // Linear interpolation: the game's own clips are made at the usual device rate, so this is
        // only for a device that insists on another.
        const double step = double(_sampleRate) / double(rate);
        const auto outFrames = std::size_t(double(frames) / step);
        out->resize(outFrames * 2);
        for (std::size_t f = 0; f < outFrames; ++f) {
            // From 22050 to 44100 Hz the step is 0.5, so output frame 3 lies at 1.5, halfway
            // between frames 1 and 2. At the end both neighbours clamp to the last frame, which is
            // held.
            const double at = double(f) * step;
            const auto a = std::min(std::size_t(at), frames - 1);
            const std::size_t b = std::min(a + 1, frames - 1);
            const auto t = float(at - double(a));
            for (int c = 0; c < 2; ++c)
                (*out)[2 * f + std::size_t(c)] = sample(a, c) * (1.0f - t) + sample(b, c) * t;
        }
    }
    _device = std::move(out);
    return _device;
}

// Drops only the clip's own reference: a caller still holding the copy keeps it, and the next
// DeviceSamples builds a new one from the samples.
void AudioClip::ReleaseChunk() { _device.reset(); }

} // namespace eng
