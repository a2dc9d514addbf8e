// The game's own clips through the real mix: every effect the rules play is heard at the saved
// level, however many pile up on the music, and the output stays under full scale.
#include "app/SoundSynth.h"
#include "audio/Sounds.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/Mixer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using eng::AudioSystem;
using eng::Limiter;
using eng::Mixer;

constexpr int kRate = 44100;
using enum Sounds;

// The clip as the mixer holds it: stereo floats, full scale at ±1.
Mixer::Samples Stereo(const eng::AudioClip& clip) {
    auto out = std::make_shared<std::vector<float>>();
    const auto& s = clip.samples();
    const auto ch = std::size_t(clip.Channels());
    for (std::size_t f = 0; f < s.size() / ch; ++f)
        for (std::size_t c = 0; c < 2; ++c) out->push_back(float(s[f * ch + std::min(c, ch - 1)]) / 32768.0f);
    return out;
}

class GameMixTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        clips.clear();
        for (int i = 0; i < SoundSynth::kGameClipCount; ++i) clips.push_back(SoundSynth::MakeGameClip(i));
        stereo.clear();
        for (auto& c : clips) stereo.push_back(Stereo(*c));
    }
    static void TearDownTestSuite() {
        clips.clear();
        stereo.clear();
    }
    static inline std::vector<std::shared_ptr<eng::AudioClip>> clips;
    static inline std::vector<Mixer::Samples> stereo;

    // One effect at `seconds` from the start of the mix.
    struct Cue {
        Sounds sound;
        double seconds;
    };
    // Renders `seconds` of the music at full level with the cues on it at `level`, block by block as
    // the device asks for it.
    static std::vector<float> Render(const std::vector<Cue>& cues, float level, double seconds) {
        Mixer mixer(kRate);
        mixer.Play(1, stereo[std::size_t(backgroundMusic)], 1.0f, true);
        const auto frames = std::size_t(seconds * kRate);
        std::vector<float> out(frames * 2);
        constexpr std::size_t kBlock = 64; // fine enough to start each cue on its frame
        int id = 2;
        std::vector<bool> started(cues.size(), false);
        for (std::size_t f = 0; f < frames; f += kBlock) {
            for (std::size_t i = 0; i < cues.size(); ++i)
                if (!started[i] && double(f) >= cues[i].seconds * kRate) {
                    mixer.Play(id++, stereo[std::size_t(cues[i].sound)], level, false);
                    started[i] = true;
                }
            mixer.Render(out.data() + 2 * f, std::min(kBlock, frames - f));
        }
        return out;
    }
    static double Rms(const std::vector<float>& s, double from, double to) {
        const auto a = std::size_t(from * kRate) * 2, b = std::min(std::size_t(to * kRate) * 2, s.size());
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(b - a));
    }
    static float Peak(const std::vector<float>& s) {
        float p = 0;
        for (float v : s) p = std::max(p, std::fabs(v));
        return p;
    }
};

// On the device each voice is mixed at the level asked for: none is turned down to make room.
TEST_F(GameMixTest, EveryEffectPlaysOnTheDeviceAtTheSavedLevel) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        const char* name;
        std::vector<Sounds> sounds;
        float level;
    };
    const std::vector<Case> cases = {
        {"five blasts in one step", {bombBlast, bombBlast, bombBlast, bombBlast, bombBlast}, 1.0f},
        {"the liquid power-up's two clips", {powerUpCollect, powerUpCollect}, 1.0f},
        {"a ball just after a power-up", {powerUpCollect, powerUpCollect, ballCollect}, 0.56f},
        {"a block paid point by point",
         {blockCollision, blockCollision, blockCollision, blockCollisionLouder},
         0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& audio = AudioSystem::Get();
        ASSERT_TRUE(audio.Open());
        const int music = audio.Play(clips[std::size_t(backgroundMusic)], 1.0f, true);
        std::vector<int> voices;
        for (Sounds s : c.sounds) voices.push_back(audio.Play(clips[std::size_t(s)], c.level, false));
        audio.Advance(1.0 / 60);
        EXPECT_FLOAT_EQ(audio.MixedVolume(music), 1.0f);
        for (std::size_t i = 0; i < voices.size(); ++i) {
            EXPECT_TRUE(audio.OnDevice(voices[i])) << "voice " << i;
            EXPECT_FLOAT_EQ(audio.MixedVolume(voices[i]), c.level) << "voice " << i;
        }
        EXPECT_EQ(audio.DeviceVoiceCount(), voices.size() + 1);
        audio.Close();
        audio.Advance(1e9);
    }
}

TEST_F(GameMixTest, PilesOfEffectsOnTheMusicStayUnderFullScale) {
    struct Case {
        const char* name;
        std::vector<Cue> cues;
    };
    const std::vector<Case> cases = {
        {"five blasts in one step",
         {{bombBlast, 0.1}, {bombBlast, 0.1}, {bombBlast, 0.1}, {bombBlast, 0.1}, {bombBlast, 0.1}}},
        {"blasts a tenth of a second apart",
         {{bombBlast, 0.1}, {bombBlast, 0.2}, {bombBlast, 0.3}, {bombBlast, 0.4}}},
        {"liquid power-up, a ball and a block",
         {{powerUpCollect, 0.1}, {powerUpCollect, 0.1}, {ballCollect, 0.15}, {blockCollisionLouder, 0.2}}},
        {"game over on a blast", {{bombBlast, 0.1}, {gameOver, 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = Render(c.cues, 1.0f, 1.5);
        EXPECT_LE(Peak(out), Limiter::kCeiling);
        EXPECT_LT(Peak(out), 1.0f);
    }
    // Without the limiter these would clip: the plain sum of five blasts passes full scale.
    const auto& blast = *stereo[std::size_t(bombBlast)];
    float lone = 0;
    for (float v : blast) lone = std::max(lone, std::fabs(v));
    EXPECT_GT(5 * lone, 1.0f);
}

// Each effect added to a mix makes it louder while it plays: it is heard, not dropped.
TEST_F(GameMixTest, EachAddedEffectIsHeard) {
    struct Case {
        const char* name;
        std::vector<Cue> cues; // the last is the one that must be heard
    };
    const std::vector<Case> cases = {
        {"the fifth blast of one step",
         {{bombBlast, 0.1}, {bombBlast, 0.1}, {bombBlast, 0.1}, {bombBlast, 0.1}, {bombBlast, 0.1}}},
        {"a second blast 0.1 s after a blast", {{bombBlast, 0.1}, {bombBlast, 0.2}}},
        {"the liquid power-up's second clip", {{powerUpCollect, 0.1}, {powerUpCollect, 0.1}}},
        {"a ball just after a power-up", {{powerUpCollect, 0.1}, {powerUpCollect, 0.1}, {ballCollect, 0.15}}},
    };
    for (const float level : {1.0f, 0.56f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            std::vector<Cue> without(c.cues.begin(), c.cues.end() - 1);
            const Cue& last = c.cues.back();
            const double length = clips[std::size_t(last.sound)]->Length();
            const auto a = Render(without, level, last.seconds + length),
                       b = Render(c.cues, level, last.seconds + length);
            // Over the whole clip: where the limiter holds a loud start down, the tail still tells.
            const double before = Rms(a, last.seconds, last.seconds + length);
            const double after = Rms(b, last.seconds, last.seconds + length);
            EXPECT_GT(after, before * 1.02) << before << " -> " << after;
        }
    }
}

} // namespace
