#pragma once
// The game's sounds, made in memory at start-up instead of shipped as files: a small synthesizer
// (band-limited oscillators, envelopes, noise, filters, echo) renders each clip as 16-bit PCM at
// 44100 Hz. The result is the same on every call. Effects are mono and peak at about -3 dBFS; the
// music is stereo, peaks at about -6 dBFS and loops without a seam.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/Sounds.h"
#include "platform/audio/AudioClip.h"

class SoundSynth {
  public:
    static constexpr int kSampleRate = 44100;
    // One clip for every entry of the sound player's table.
    static constexpr int kGameClipCount = kSoundsCount;

    // The game's clips by index, in the order the sound player's table lists them:
    // 0 buttonClicked, 1 blockCollision, 2 blockCollisionLouder, 3 ballCollect,
    // 4 powerUpCollect, 5 bombBlast, 6 gameOver, 7 backgroundMusic (meant to loop).
    // An index outside 0..7 logs an error and gives nullptr.
    static std::shared_ptr<eng::AudioClip> MakeGameClip(int index);
    // The clip's name as above, or "" for an index outside 0..7.
    static const char* GameClipName(int index);

    // Clip by clip, for making them off the main thread and keeping them between starts: the
    // samples MakeGameClip would hold (interleaved stereo for the music), and their frame count
    // and channels, known without making them. The music is the slow one (a third of a second).
    static constexpr int kMusicIndex = 7;
    static constexpr int kMusicChannels = 2;
    static std::vector<int16_t> GameClipSamples(int index);
    static std::size_t GameClipFrames(int index);
    static int GameClipChannels(int index);
    static std::size_t MusicFrames() { return GameClipFrames(kMusicIndex); }
    static std::vector<int16_t> MusicSamples();
    // Names this build's synthesizer for a cache of its clips: changes whenever it is rebuilt.
    static const char* Revision();
};
