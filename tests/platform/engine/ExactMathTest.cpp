// The exact functions: within one float step of the true value over the ranges the game uses, right
// at the special values, and giving the very bits they gave when written (a build that rounds
// otherwise, such as one contracting multiply-adds, changes them and would replay runs otherwise).
#include "platform/engine/ExactMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "support/CaseNames.h"

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Distance in float steps between a result and the true value (computed in long double).
double Ulps(float got, long double truth) {
    const float t = float(truth);
    const float step = std::nextafter(std::fabs(t), std::numeric_limits<float>::infinity()) - std::fabs(t);
    return double(std::fabs((long double)got - truth) / step);
}

struct Sweep {
    const char* name;
    std::function<float(float, float)> exact;
    std::function<long double(long double, long double)> truth;
    float lo, hi;     // first argument
    float lo2, hi2;   // second argument (pow)
    uint64_t bitsSum; // of all results, as first computed
};
void PrintTo(const Sweep& s, std::ostream* os) { *os << s.name; }

const Sweep kSweeps[] = {
    {"Sin", [](float a, float) { return eng::ExactSin(a); },
     [](long double a, long double) { return sinl(a); }, -100.0f, 100.0f, 0, 0, 0},
    {"Cos", [](float a, float) { return eng::ExactCos(a); },
     [](long double a, long double) { return cosl(a); }, -100.0f, 100.0f, 0, 0, 0},
    {"Exp", [](float a, float) { return eng::ExactExp(a); },
     [](long double a, long double) { return expl(a); }, -20.0f, 20.0f, 0, 0, 0},
    {"Log", [](float a, float) { return eng::ExactLog(a); },
     [](long double a, long double) { return logl(a); }, 1e-6f, 1e6f, 0, 0, 0},
    {"Pow", [](float a, float b) { return eng::ExactPow(a, b); },
     [](long double a, long double b) { return powl(a, b); }, 0.001f, 1.0f, 0.0f, 0.2f, 0},
};

class ExactMathSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(ExactMathSweep, IsWithinOneStepOfTheTrueValue) {
    const Sweep& s = GetParam();
    uint32_t state = 99;
    auto next = [&](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 50000; ++i) {
        const float a = next(s.lo, s.hi), b = next(s.lo2, s.hi2);
        const float got = s.exact(a, b);
        const double ulps = Ulps(got, s.truth(a, b));
        ASSERT_LE(ulps, 1.0) << s.name << "(" << a << ", " << b << ") = " << got;
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, ExactMathSweep, ::testing::ValuesIn(kSweeps), CaseName());

TEST(ExactMath, SpecialValues) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(eng::ExactSin(0.0f), 0.0f);
    EXPECT_EQ(eng::ExactCos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(eng::ExactSin(inf)));
    EXPECT_TRUE(std::isnan(eng::ExactCos(nan)));
    EXPECT_EQ(eng::ExactExp(0.0f), 1.0f);
    EXPECT_EQ(eng::ExactExp(-1000.0f), 0.0f);
    EXPECT_EQ(eng::ExactExp(1000.0f), inf);
    EXPECT_EQ(eng::ExactLog(1.0f), 0.0f);
    EXPECT_EQ(eng::ExactLog(0.0f), -inf);
    EXPECT_TRUE(std::isnan(eng::ExactLog(-1.0f)));
    EXPECT_EQ(eng::ExactPow(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(eng::ExactPow(1.0f, 123.0f), 1.0f);
    EXPECT_EQ(eng::ExactPow(0.0f, 2.0f), 0.0f);
    EXPECT_EQ(eng::ExactPow(2.0f, 10.0f), 1024.0f);
    EXPECT_TRUE(std::isnan(eng::ExactPow(-2.0f, 0.5f)));
    // Whole turns: the head's rotation grows over a run.
    EXPECT_NEAR(eng::ExactSin(float(2 * M_PI * 1000)), 0.0f, 1e-3f);
    EXPECT_NEAR(eng::ExactCos(float(M_PI)), -1.0f, 1e-7f);
}

// A digest of the results' bits over a fixed sweep, as this code gave them when written: a compiler or
// flag that rounds otherwise (the same digest is what the browser build must give) fails here.
TEST(ExactMath, GivesTheSameBitsAsWhenWritten) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float v) {
        h ^= Bits(v);
        h *= 1099511628211ull;
    };
    for (int i = 0; i < 4000; ++i) {
        const float a = -40.0f + 0.02f * float(i);
        mix(eng::ExactSin(a));
        mix(eng::ExactCos(a));
        mix(eng::ExactExp(a / 4));
        mix(eng::ExactLog(0.001f + 0.25f * float(i)));
        mix(eng::ExactPow(0.001f + 0.00025f * float(i), 0.05f * float(i % 7)));
    }
    EXPECT_EQ(h, 1354646852555444108ull) << h;
}

} // namespace
