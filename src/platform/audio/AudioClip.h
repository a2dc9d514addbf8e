#pragma once
// A sound: 16-bit PCM samples kept in memory, shared by everyone who plays it
// (std::shared_ptr<AudioClip>). Its name and length are known with or without an audio device;
// the mixer's copy (float stereo at the device's rate) is made the first time the clip is played
// on an open device and dropped when the device closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioSystem;

class AudioClip {
  public:
    // Interleaved samples (left, right for stereo). sampleRate in Hz (> 0); channels 1 or 2; the
    // sample count must be a whole number of frames. Bad input logs one error naming the clip and
    // gives nullptr.
    static std::shared_ptr<AudioClip> FromPcm(std::string name, std::vector<int16_t> samples, int sampleRate,
                                              int channels);
    // Any WAV that SDL reads (8/16/32-bit, float, 1..8 channels), kept as 16-bit mono or stereo at
    // the file's rate. Named after the path. A missing or unreadable file logs one error naming the
    // file and gives nullptr.
    static std::shared_ptr<AudioClip> FromWavFile(const std::string& path);
    // Gives the samples once they are made, or false (quickly, never waiting) while they are not;
    // called on the main thread.
    using SampleSource = std::function<bool(std::vector<int16_t>& samples)>;
    // A clip whose samples are still being made (a long synthesis on a worker thread): its name and
    // length are known at once, so it plays (silently) and the game runs the same; a looping voice
    // joins the device from the start of the clip once the samples arrive. A null source, or
    // samples of another length than `frames`, leave it silent for good (the latter logged once).
    static std::shared_ptr<AudioClip> Deferred(std::string name, std::size_t frames, int sampleRate,
                                               int channels, SampleSource source);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return _name; }
    // Seconds.
    double Length() const { return _length; }
    int SampleRate() const { return _sampleRate; }
    int Channels() const { return _channels; }
    // Interleaved, as given to FromPcm; empty while a deferred clip is not ready.
    const std::vector<int16_t>& samples() const { return _samples; }
    // Number of frames (samples per channel), known before a deferred clip's samples.
    std::size_t FrameCount() const { return _frames; }
    // True when the samples are here: at once for FromPcm and FromWavFile; a deferred clip asks its
    // source (main thread).
    bool Ready();

    // The loudest sample from `seconds` into the clip to its end, as a fraction of full scale (0..1);
    // 0 past the end, and 0 for a deferred clip until its samples arrive.
    float PeakFrom(double seconds) const;

    // The clip as a canonical 16-bit PCM WAV file image (44-byte header, little-endian).
    std::vector<uint8_t> EncodeWav() const;

  private:
    friend class AudioSystem;
    AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate, int channels);

    // The mixer's copy for the device opened as `deviceGeneration` at `rate` Hz: interleaved
    // stereo floats, made on first use; nullptr while the samples are not here.
    std::shared_ptr<const std::vector<float>> DeviceSamples(uint64_t deviceGeneration, int rate);
    void ReleaseChunk();
    void ComputePeaks();

    std::string _name;
    std::vector<int16_t> _samples;
    std::size_t _frames = 0;
    SampleSource _source; // set while a deferred clip waits for its samples
    int _sampleRate = 0;
    int _channels = 1;
    double _length = 0.0;
    // Per block of kPeakBlockSeconds: the loudest sample from that block to the end.
    std::vector<float> _peakFrom;
    std::shared_ptr<const std::vector<float>> _device;
    uint64_t _deviceGeneration = 0;
};

} // namespace eng
