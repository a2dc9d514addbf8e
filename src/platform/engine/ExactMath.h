#pragma once
// Sine, cosine, exponential, logarithm and power that give the same bits on every build. The C
// libraries differ in their last bits (the desktop's and the browser's do, measured by
// tools/float-probe.sh), and a run verified on another build must replay to the same score: game
// rules use these, never <cmath>'s. Only + - * / and exact operations (floor, frexp, ldexp) of
// IEEE doubles are used, with contraction off (CMakeLists.txt), so every build rounds alike; the
// result is rounded once to float and is within one unit in the last place of the true value.
namespace eng {

float ExactSin(float radians);
float ExactCos(float radians);
float ExactExp(float x);
float ExactLog(float x); // NaN below 0, -infinity at 0
// base to the power e, for base > 0 (and 1 for e = 0); NaN for a negative base.
float ExactPow(float base, float e);

} // namespace eng
