#pragma once
// The game's sounds, made in memory at start-up instead of shipped as files: a small synthesizer
// (band-limited oscillators, envelopes, noise, filters, echo) renders each clip as 16-bit PCM at
// 44100 Hz. The result is the same on every call. Effects are mono and peak at about -3 dBFS; the
// music is stereo, peaks at about -6 dBFS and loops without a seam.
#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <vector>

class SoundSynth {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kGameClipCount = 8;

    // The game's clips by index, in the order the sound player's table lists them:
    // 0 buttonClicked, 1 blockCollision, 2 blockCollisionLouder, 3 ballCollect,
    // 4 powerUpCollect, 5 bombBlast, 6 gameOver, 7 backgroundMusic (meant to loop).
    // An index outside 0..7 logs an error and gives nullptr.
    static std::shared_ptr<eng::AudioClip> MakeGameClip(int index);
    // The clip's name as above, or "" for an index outside 0..7.
    static const char* GameClipName(int index);

    // The music alone (clip 7), as interleaved stereo samples: the slow one (a third of a second),
    // so it can be made off the main thread and kept between starts.
    static constexpr int kMusicIndex = 7;
    static constexpr int kMusicChannels = 2;
    static std::size_t MusicFrames();
    static std::vector<int16_t> MusicSamples();
    // Names this build's music for a cache of it: changes whenever the synthesizer is rebuilt.
    static const char* MusicRevision();
};
