#include "platform/engine/ExactMath.h"

#include <cmath>
#include <limits>

namespace eng {
namespace {

// pi/2 in two parts: k * kPio2Hi is exact for the k of any angle a game holds.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

// Taylor series about 0, for |r| <= pi/4 (the first omitted terms are below 1e-17).
double SinPoly(double r) {
    const double r2 = r * r;
    double s = 1.0 / 6227020800.0; // 1/13!
    s = s * r2 - 1.0 / 39916800.0;
    s = s * r2 + 1.0 / 362880.0;
    s = s * r2 - 1.0 / 5040.0;
    s = s * r2 + 1.0 / 120.0;
    s = s * r2 - 1.0 / 6.0;
    s = s * r2 + 1.0;
    return s * r;
}
double CosPoly(double r) {
    const double r2 = r * r;
    double c = 1.0 / 87178291200.0; // 1/14!
    c = c * r2 - 1.0 / 479001600.0;
    c = c * r2 + 1.0 / 3628800.0;
    c = c * r2 - 1.0 / 40320.0;
    c = c * r2 + 1.0 / 720.0;
    c = c * r2 - 1.0 / 24.0;
    c = c * r2 + 1.0 / 2.0;
    return 1.0 - c * r2;
}

// sin (or cos, shifted by a quarter turn) of x by reduction to [-pi/4, pi/4].
float SinCos(float radians, int quarterShift) {
    const double x = radians;
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const double r = (x - k * kPio2Hi) - k * kPio2Lo;
    // k is far inside long long for any float a game would turn by; beyond 2^53 the quarter is 0.
    const long long kk = std::fabs(k) < 9.0e15 ? static_cast<long long>(k) : 0;
    const int quarter = int(((kk % 4) + 4 + quarterShift) % 4);
    switch (quarter) {
    case 0: return float(SinPoly(r));
    case 1: return float(CosPoly(r));
    case 2: return float(-SinPoly(r));
    default: return float(-CosPoly(r));
    }
}

double ExpD(double x) {
    if (x > 709.0) return std::numeric_limits<double>::infinity();
    if (x < -745.0) return 0.0;
    const double k = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo; // |r| <= ln2 / 2
    double p = 1.0;
    // Taylor to r^18/18!: the next term is below 1e-19 for |r| <= 0.35.
    for (int n = 18; n >= 1; --n) p = 1.0 + p * r / n;
    return std::ldexp(p, int(k));
}

double LogD(double x) {
    int e = 0;
    double m = std::frexp(x, &e); // x = m * 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0); // |s| <= 0.1716
    const double s2 = s * s;
    double p = 0.0;
    // 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...); the terms past s^25 are below 1e-20.
    for (int n = 25; n >= 3; n -= 2) p = (p + 1.0 / n) * s2;
    const double logm = 2.0 * s * (1.0 + p);
    return e * kLn2Hi + (logm + e * kLn2Lo);
}

} // namespace

float ExactSin(float radians) { return SinCos(radians, 0); }
float ExactCos(float radians) { return SinCos(radians, 1); }

float ExactExp(float x) {
    if (std::isnan(x)) return x;
    return float(ExpD(x));
}

float ExactLog(float x) {
    if (std::isnan(x) || x < 0) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0) return -std::numeric_limits<float>::infinity();
    if (std::isinf(x)) return x;
    return float(LogD(x));
}

float ExactPow(float base, float e) {
    if (e == 0) return 1.0f;
    if (std::isnan(base) || std::isnan(e) || base < 0) return std::numeric_limits<float>::quiet_NaN();
    if (base == 0) return e > 0 ? 0.0f : std::numeric_limits<float>::infinity();
    if (base == 1) return 1.0f;
    if (std::isinf(base) || std::isinf(e)) return float(std::exp(double(e) * std::log(double(base))));
    return float(ExpD(double(e) * LogD(base)));
}

} // namespace eng
