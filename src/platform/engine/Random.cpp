#include "platform/engine/Random.h"

namespace eng {
namespace {
// xoshiro256** seeded through splitmix64: fast, and the same numbers on every compiler
// (the standard distributions are not portable across library versions).
struct Generator {
    uint64_t s[4] = {};
    uint64_t seed = 0;
    void Init(uint64_t value) {
        seed = value;
        uint64_t x = value;
        for (auto& word : s) {
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t Next() {
        const uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};
Generator& G() {
    static Generator g = [] {
        Generator x;
        x.Init(0x5EEDull);
        return x;
    }();
    return g;
}
} // namespace

void Random::InitState(uint64_t seed) { G().Init(seed); }
uint64_t Random::Seed() { return G().seed; }

int Random::Range(int a, int b) {
    if (b <= a) return a;
    const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    // Multiply-shift maps 32 random bits onto the span without a modulo bias worth noticing.
    const uint64_t r = (G().Next() >> 32) * span >> 32;
    return int(int64_t(a) + int64_t(r));
}

float Random::Value() {
    // 24 bits: every float in [0, 1] on a grid of 2^-24, 1 included.
    return float(G().Next() >> 40) / float((1u << 24) - 1);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

} // namespace eng
