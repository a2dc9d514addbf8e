/*
 * Synthesises every game clip once, keeps the set in a static vector and measures the samples:
 * level, length, quiet ends, a smooth loop and differences between clips. The tests only read that
 * shared set, so they can run in any order; the repeatability test makes its own second copies.
 * The music is singled out by its index, because it is stereo, quieter at its peak and far longer
 * than the effects. The lengths and channel counts that can be asked for in advance are compared
 * with the clips made.
 */
#include "app/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Has to stay in step with the synthesiser's clip order: the level, channel, length and loop
// checks all pick out the music by this number.
constexpr int kMusic = 7;

// The peak in decibels below full scale: a peak of 16384 gives about -6.0 and one of 23198 about
// -3.0. Silence gives minus infinity, which fails the level check.
double PeakDb(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    return 20.0 * std::log10(double(peak) / 32767.0);
}

// The root mean square as a share of full scale, so a steady 3277 gives 0.1. An empty vector would
// divide by zero; the level test rules that out first.
double Rms(const std::vector<int16_t>& s) {
    double sum = 0.0;
    for (int16_t v : s) sum += double(v) * double(v);
    return std::sqrt(sum / double(s.size())) / 32767.0;
}

// Synthesised once for the suite: the music is the costly one.
class SoundSynthTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        clips.clear();
        for (int i = 0; i < SoundSynth::kGameClipCount; ++i) clips.push_back(SoundSynth::MakeGameClip(i));
    }
    static void TearDownTestSuite() { clips.clear(); }
    static inline std::vector<std::shared_ptr<eng::AudioClip>> clips;
};

TEST_F(SoundSynthTest, EveryClipIsAudibleNormalisedAndUnclipped) {
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i) {
        SCOPED_TRACE(SoundSynth::GameClipName(i));
        const auto& clip = clips[std::size_t(i)];
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Name(), SoundSynth::GameClipName(i));
        EXPECT_EQ(clip->SampleRate(), 44100);
        EXPECT_EQ(clip->Channels(), i == kMusic ? 2 : 1);
        const auto& s = clip->samples();
        ASSERT_FALSE(s.empty());
        // With the tolerance of 0.5, the music may peak between -6.5 and -5.5 dB and an effect
        // between -3.5 and -2.5 dB.
        EXPECT_NEAR(PeakDb(s), i == kMusic ? -6.0 : -3.0, 0.5);
        EXPECT_GT(Rms(s), 0.02) << "more than a lone spike";
        EXPECT_EQ(std::count_if(s.begin(), s.end(), [](int16_t v) { return v >= 32767 || v <= -32767; }), 0);
    }
}

TEST_F(SoundSynthTest, EffectsAreShortAndStartAndEndQuietly) {
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i) {
        if (i == kMusic) continue;
        SCOPED_TRACE(SoundSynth::GameClipName(i));
        const auto& clip = *clips[std::size_t(i)];
        EXPECT_LT(clip.Length(), 2.0);
        EXPECT_GT(clip.Length(), 0.03);
        // A clip that starts or stops on a large sample clicks.
        EXPECT_LT(std::abs(int(clip.samples().front())), 300);
        EXPECT_LT(std::abs(int(clip.samples().back())), 300);
    }
}

TEST_F(SoundSynthTest, MusicIsLongAndLoopsWithoutAJump) {
    const auto& music = *clips[kMusic];
    EXPECT_GE(music.Length(), 30.0);
    const auto& s = music.samples();
    const std::size_t n = s.size();
    for (std::size_t ch = 0; ch < 2; ++ch) {
        // Samples alternate left and right, so s[ch] belongs to the first frame and s[n - 2 + ch]
        // to the last. They are the two that meet when the loop wraps.
        const int lastToFirst = std::abs(int(s[ch]) - int(s[n - 2 + ch]));
        EXPECT_LT(lastToFirst, 1000) << "channel " << ch;
    }
    // Both halves of the loop carry sound: no long silent stretch where it wraps.
    constexpr auto kTwoSeconds = std::ptrdiff_t(44100) * 2;
    const std::vector<int16_t> head(s.begin(), s.begin() + kTwoSeconds), tail(s.end() - kTwoSeconds, s.end());
    EXPECT_GT(Rms(head), 0.03);
    EXPECT_GT(Rms(tail), 0.03);
}

TEST_F(SoundSynthTest, ClipsAreDistinctAndRepeatable) {
    // b starts at a + 1, so each pair is compared once and no clip with itself. Only the samples
    // count: two clips with different names but the same sound would fail.
    for (int a = 0; a < SoundSynth::kGameClipCount; ++a)
        for (int b = a + 1; b < SoundSynth::kGameClipCount; ++b)
            EXPECT_NE(clips[std::size_t(a)]->samples(), clips[std::size_t(b)]->samples())
                << SoundSynth::GameClipName(a) << " vs " << SoundSynth::GameClipName(b);
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i) {
        // A second synthesis must match sample for sample, so nothing random or left over from
        // earlier clips may enter the result.
        auto again = SoundSynth::MakeGameClip(i);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->samples(), clips[std::size_t(i)]->samples()) << SoundSynth::GameClipName(i);
    }
}

// The game runs on these before any clip is made (its one-shots live as long as their clips), so
// they must be what the synthesis then makes.
TEST_F(SoundSynthTest, LengthsKnownAheadAreTheLengthsMade) {
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i) {
        SCOPED_TRACE(SoundSynth::GameClipName(i));
        // Frames, not samples: a stereo frame holds two samples.
        EXPECT_EQ(SoundSynth::GameClipFrames(i), clips[i]->FrameCount());
        EXPECT_EQ(SoundSynth::GameClipChannels(i), clips[i]->Channels());
    }
    // The first index past either end gives zero frames.
    EXPECT_EQ(SoundSynth::GameClipFrames(-1), 0u);
    EXPECT_EQ(SoundSynth::GameClipFrames(SoundSynth::kGameClipCount), 0u);
}

TEST_F(SoundSynthTest, UnknownIndexGivesNothing) {
    for (int bad : {-1, SoundSynth::kGameClipCount, 1000}) {
        EXPECT_EQ(SoundSynth::MakeGameClip(bad), nullptr) << bad;
        // The name is an empty string and not null, so callers can print it without a check.
        EXPECT_STREQ(SoundSynth::GameClipName(bad), "") << bad;
    }
}

} // namespace
