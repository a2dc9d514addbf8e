#include "platform/audio/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using eng::Limiter;

constexpr int kRate = 44100;

// Stereo frames of a sine at `amplitude`, the right side a little quieter than the left.
std::vector<float> Sine(std::size_t frames, float amplitude) {
    std::vector<float> s(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const float v = amplitude * float(std::sin(double(f) * 0.07));
        s[2 * f] = v;
        s[2 * f + 1] = 0.8f * v;
    }
    return s;
}

float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// Feeds the signal in blocks of the device's size, as the callback does.
std::vector<float> Limit(Limiter& limiter, std::vector<float> s, std::size_t block = 1024) {
    for (std::size_t f = 0; f < s.size() / 2; f += block)
        limiter.Process(s.data() + 2 * f, std::min(block, s.size() / 2 - f));
    return s;
}

TEST(LimiterTest, SignalUnderTheCeilingPassesUnchangedButLate) {
    Limiter limiter(kRate);
    const auto in = Sine(8000, 0.9f);
    const auto out = Limit(limiter, in);
    const std::size_t lag = limiter.LatencyFrames();
    ASSERT_GT(lag, 0u);
    EXPECT_LT(double(lag) / kRate, 0.005) << "a short attack";
    for (std::size_t i = 0; i + 2 * lag < in.size(); ++i) ASSERT_FLOAT_EQ(out[i + 2 * lag], in[i]) << i;
    EXPECT_FLOAT_EQ(limiter.Gain(), 1.0f);
}

TEST(LimiterTest, LoudSignalsNeverPassTheCeiling) {
    struct Case {
        const char* name;
        float amplitude;
        std::size_t block;
    };
    for (const Case c : {Case{"just over", 1.0f, 1024}, Case{"three times full scale", 3.0f, 1024},
                         Case{"twenty times, frame by frame", 20.0f, 1}, Case{"odd blocks", 5.0f, 333}}) {
        SCOPED_TRACE(c.name);
        Limiter limiter(kRate);
        // Silence, then a sudden loud tone: the attack must be ready before the first loud frame.
        std::vector<float> in(std::size_t{2000} * 2, 0.0f);
        const auto loud = Sine(6000, c.amplitude);
        in.insert(in.end(), loud.begin(), loud.end());
        const auto out = Limit(limiter, in, c.block);
        EXPECT_LE(Peak(out), Limiter::kCeiling);
        EXPECT_GT(Peak(out), 0.9f * Limiter::kCeiling) << "limited, not silenced";
    }
}

TEST(LimiterTest, GainRampsDownAndRecoversWithoutSteps) {
    Limiter limiter(kRate);
    // A click of one loud frame in a quiet tone, then the quiet tone for half a second.
    auto in = Sine(kRate / 2, 0.3f);
    in[std::size_t{2} * 1000] = 4.0f;
    std::vector<float> gains;
    for (std::size_t f = 0; f < in.size() / 2; ++f) {
        limiter.Process(in.data() + 2 * f, 1);
        gains.push_back(limiter.Gain());
    }
    EXPECT_LE(Peak(in), Limiter::kCeiling);
    float lowest = 1, largestStep = 0;
    for (std::size_t i = 1; i < gains.size(); ++i) {
        lowest = std::min(lowest, gains[i]);
        largestStep = std::max(largestStep, std::fabs(gains[i] - gains[i - 1]));
    }
    EXPECT_NEAR(lowest, Limiter::kCeiling / 4.0f, 0.01f);
    EXPECT_LT(largestStep, 0.05f) << "the gain glides";
    EXPECT_GT(gains.back(), 0.99f) << "back to full level well within half a second";
    // A release, not a jump back: 20 ms after the click the gain is still on its way up.
    EXPECT_LT(gains[1000 + std::size_t(0.02 * kRate)], 0.9f);
}

TEST(LimiterTest, BrokenSamplesBecomeSilenceAndLeaveTheGainAlone) {
    Limiter limiter(kRate);
    auto in = Sine(20000, 0.5f);
    in[std::size_t{2} * 100] = std::numeric_limits<float>::quiet_NaN();
    in[std::size_t{2} * 200 + 1] = std::numeric_limits<float>::infinity();
    const auto out = Limit(limiter, in);
    for (float v : out) ASSERT_FALSE(std::isnan(v));
    EXPECT_LE(Peak(out), Limiter::kCeiling);
    EXPECT_GT(Peak(out, std::size_t{2} * 15000), 0.45f) << "the tone after them plays on";
}

} // namespace
