#pragma once
// The one seeded generator of the game. A seed makes a run repeat exactly.
#include <cstdint>

namespace eng {

class Random {
  public:
    static void InitState(uint64_t seed);
    static uint64_t Seed();
    // Uniform integer in [a, b); a when b <= a.
    static int Range(int a, int b);
    // Uniform float in [a, b] (either order).
    static float Range(float a, float b);
    // Uniform float in [0, 1].
    static float Value();
};

} // namespace eng
