// Prints, one line per value, the bits of what the C library's float functions and the engine's exact
// ones give over a fixed sweep of the arguments a game uses, and of a multiply-add the compiler may
// contract. Built natively and for the browser (tools/float-probe/run.sh), the two outputs must agree
// line by line for every function the game's rules use.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/engine/ExactMath.h"

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// A fixed generator, so both builds see the same arguments.
uint32_t g_state = 12345;
float Uniform(float lo, float hi) {
    g_state = g_state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(g_state >> 8) / float(1u << 24);
}

void Line(const char* fn, int i, float v) { std::printf("%s %d %08x\n", fn, i, Bits(v)); }

// volatile keeps the arguments from being folded at compile time.
volatile float g_sink;

} // namespace

int main() {
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        volatile float a = Uniform(-40.0f, 40.0f); // radians: a head's turn over a long run
        volatile float y = Uniform(-10.0f, 10.0f), x = Uniform(-10.0f, 10.0f);
        volatile float base = Uniform(0.001f, 1.0f), e = Uniform(0.0f, 0.1f); // inertia per frame
        volatile float p = Uniform(-5.0f, 5.0f), q = Uniform(-5.0f, 5.0f), r = Uniform(-5.0f, 5.0f);
        Line("sin", i, std::sin(float(a)));
        Line("cos", i, std::cos(float(a)));
        Line("atan2", i, std::atan2(float(y), float(x)));
        Line("pow", i, std::pow(float(base), float(e)));
        Line("exp", i, std::exp(float(p)));
        Line("log", i, std::log(float(base)));
        Line("fmod", i, std::fmod(float(a) * 57.29578f, 360.0f));
        Line("sqrt", i, std::sqrt(float(base)));
        Line("muladd", i, float(p) * float(q) + float(r));
        Line("ExactSin", i, eng::ExactSin(a));
        Line("ExactCos", i, eng::ExactCos(a));
        Line("ExactPow", i, eng::ExactPow(base, e));
        Line("ExactExp", i, eng::ExactExp(p));
        Line("ExactLog", i, eng::ExactLog(base));
    }
    g_sink = 0;
    return 0;
}
