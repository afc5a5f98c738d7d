#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// The mastering core's elementary functions. Each is an exact sequence of binary64 operations,
// so the core's numbers are the same bits on every machine, whatever math library is linked.
// Nothing here fails: domain errors give NaN or an infinity, and errno is never touched.
namespace vantrel::session
{
namespace portable
{
inline double fromBits (std::uint64_t bits) noexcept
{
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

inline std::uint64_t toBits (double d) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &d, sizeof bits);
    return bits;
}

inline bool isNaN (double x) noexcept { return x != x; }

/** Truncation toward zero through a 64-bit integer, converted back exactly. */
inline std::int64_t truncToInt (double a) noexcept { return static_cast<std::int64_t> (a); }

/** Rounds half away from zero; -0 counts as non-negative. */
inline std::int64_t roundHalfAway (double a) noexcept
{
    return a >= 0.0 ? truncToInt (a + 0.5) : truncToInt (a - 0.5);
}

inline double quietNaN() noexcept { return fromBits (0x7ff8000000000000ull); }
inline double infinity() noexcept { return std::numeric_limits<double>::infinity(); }

constexpr double LN2 = 0x1.62e42fefa39efp-1;
constexpr double HALF_LN2 = 0x1.62e42fefa39efp-2;
constexpr double INV_LN2 = 0x1.71547652b82fep+0;
constexpr double LOG10_E = 0x1.bcb7b1526e50ep-2;
constexpr double LOG10_2_HI = 0x1.3441300000000p-2;
constexpr double LOG10_2_LO = 0x1.427de7fbcc47cp-24;
constexpr double LOG2_10_HI = 0x1.a934f08000000p+1;
constexpr double LOG2_10_LO = 0x1.79a3715fc9258p-27;
constexpr double SPLIT = 0x1.0000002000000p+27;
constexpr double SQRT_HALF = 0x1.6a09e667f3bcdp-1;
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
constexpr double PIO2_1 = 0x1.921fb54400000p+0;
constexpr double PIO2_2 = 0x1.0b4611a600000p-34;
constexpr double PIO2_3 = 0x1.3198a2e037073p-69;
constexpr double TWO_POW_54 = 0x1p54;
constexpr double LOG10_TWO_POW_54 = 0x1.041704c068eefp+4;
constexpr double MIN_NORMAL = 0x1p-1022;
} // namespace portable

/** 2^x. */
inline double portableExp2 (double x) noexcept
{
    using namespace portable;
    if (isNaN (x))
        return x;
    if (x >= 1024.0)
        return infinity();
    if (x <= -1075.0)
        return 0.0;

    const auto rounded = roundHalfAway (x);
    const double n = static_cast<double> (rounded);
    const int k = static_cast<int> (rounded);

    double scale;
    if (k >= 1024)
        scale = infinity();
    else if (k >= -1022)
        scale = fromBits (static_cast<std::uint64_t> (k + 1023) << 52);
    else if (k >= -1074)
        scale = fromBits (std::uint64_t { 1 } << (k + 1074));
    else
        scale = 0.0;

    const double t = (x - n) * LN2;
    // 1/j! rounded to the nearest double, j = 13 down to 0.
    double p = t * 0x1.6124613a86d09p-33 + 0x1.1eed8eff8d898p-29;
    p = p * t + 0x1.ae64567f544e4p-26;
    p = p * t + 0x1.27e4fb7789f5cp-22;
    p = p * t + 0x1.71de3a556c734p-19;
    p = p * t + 0x1.a01a01a01a01ap-16;
    p = p * t + 0x1.a01a01a01a01ap-13;
    p = p * t + 0x1.6c16c16c16c17p-10;
    p = p * t + 0x1.1111111111111p-7;
    p = p * t + 0x1.5555555555555p-5;
    p = p * t + 0x1.5555555555555p-3;
    p = p * t + 0.5;
    p = p * t + 1.0;
    p = p * t + 1.0;
    return p * scale;
}

/** The series 2·atanh(s) that both logarithms share. */
inline double atanhSeries (double s) noexcept
{
    // 1/j rounded to the nearest double, odd j = 21 down to 3.
    const double z = s * s;
    double q = z * 0x1.8618618618618p-5 + 0x1.af286bca1af28p-5;
    q = q * z + 0x1.e1e1e1e1e1e1ep-5;
    q = q * z + 0x1.1111111111111p-4;
    q = q * z + 0x1.3b13b13b13b14p-4;
    q = q * z + 0x1.745d1745d1746p-4;
    q = q * z + 0x1.c71c71c71c71cp-4;
    q = q * z + 0x1.2492492492492p-3;
    q = q * z + 0x1.999999999999ap-3;
    q = q * z + 0x1.5555555555555p-2;
    q = q * z + 1.0;
    return (q * s) * 2.0;
}

namespace portable
{
/** Splits a normal positive x into m·2^k with √½ ≤ m < √2 and returns s = (m − 1)/(m + 1). */
inline double logArgument (double x, int& k) noexcept
{
    const auto bits = toBits (x);
    const int e = static_cast<int> ((bits >> 52) & 0x7ff);
    double m = fromBits ((bits & 0x000fffffffffffffull) | (std::uint64_t { 1022 } << 52));
    if (m < SQRT_HALF)
    {
        m = m * 2.0;
        k = e - 1023;
    }
    else
    {
        k = e - 1022;
    }
    return (m - 1.0) / (m + 1.0);
}
} // namespace portable

/** log2 x. */
inline double portableLog2 (double x) noexcept
{
    using namespace portable;
    if (isNaN (x))
        return x;
    if (x < 0.0)
        return quietNaN();
    if (x == 0.0)
        return -infinity();
    if (x == infinity())
        return infinity();
    if (x < MIN_NORMAL)
        return portableLog2 (x * TWO_POW_54) - 54.0;

    int k = 0;
    const double s = logArgument (x, k);
    return atanhSeries (s) * INV_LN2 + static_cast<double> (k);
}

/** log10 x. */
inline double portableLog10 (double x) noexcept
{
    using namespace portable;
    if (isNaN (x))
        return x;
    if (x < 0.0)
        return quietNaN();
    if (x == 0.0)
        return -infinity();
    if (x == infinity())
        return infinity();
    if (x < MIN_NORMAL)
        return portableLog10 (x * TWO_POW_54) - LOG10_TWO_POW_54;

    int k = 0;
    const double s = logArgument (x, k);
    const double kd = static_cast<double> (k);
    return (atanhSeries (s) * LOG10_E + kd * LOG10_2_LO) + kd * LOG10_2_HI;
}

namespace portable
{
/** The correction factor 1 + e·ln2 + (e·ln2)²/2 for a small exponent remainder e. */
inline double remainderCorrection (double e) noexcept
{
    return ((e * HALF_LN2) + 1.0) * (e * LN2) + 1.0;
}
} // namespace portable

/** 10^x. Decibels become a gain as portableExp10 (dB / 20). */
inline double portableExp10 (double x) noexcept
{
    using namespace portable;
    if (isNaN (x))
        return x;
    if (x >= 0x1.34428f5c28f5cp+8)
        return infinity();
    if (x <= -324.0)
        return 0.0;

    const double t = x * SPLIT;
    const double xh = t - (t - x);
    const double xl = x - xh;
    const double p = xh * LOG2_10_HI;
    const double lo = ((xl * LOG2_10_LO) + (xl * LOG2_10_HI)) + (xh * LOG2_10_LO);
    const double s = lo + p;
    const double e = (p - s) + lo;
    return portableExp2 (s) * remainderCorrection (e);
}

/** x^y for x > 0; 1 when y is ±0, NaN for x ≤ 0 otherwise. */
inline double portablePow (double x, double y) noexcept
{
    using namespace portable;
    if (isNaN (x) || isNaN (y))
        return quietNaN();
    if (y == 0.0)
        return 1.0;
    if (x <= 0.0)
        return quietNaN();

    const double L = portableLog2 (x);
    const double t = y * SPLIT;
    const double yh = t - (t - y);
    const double yl = y - yh;
    const double u = L * SPLIT;
    const double Lh = u - (u - L);
    const double Ll = L - Lh;
    const double p = Lh * yh;
    const double lo = ((Ll * yl) + (Lh * yl)) + (Ll * yh);
    const double s = lo + p;
    const double e = (p - s) + lo;
    return portableExp2 (s) * remainderCorrection (e);
}

/** x reduced by the nearest multiple of π/2; quadrant is that multiple's low two bits. */
inline double reduceHalfPi (double x, int& quadrant) noexcept
{
    using namespace portable;
    const double a = x * TWO_OVER_PI;
    const auto N = roundHalfAway (a);
    const double n = static_cast<double> (N);
    quadrant = static_cast<int> (N & 3);
    const double minusN = -n;
    return ((x + minusN * PIO2_1) + minusN * PIO2_2) + minusN * PIO2_3;
}

/** Sine polynomial for |r| ≤ π/4. */
inline double sinKernel (double r) noexcept
{
    const double z = r * r;
    double p = z * -0x1.ae7f3e733b81fp-41 + 0x1.6124613a86d09p-33;
    p = p * z + -0x1.ae64567f544e4p-26;
    p = p * z + 0x1.71de3a556c734p-19;
    p = p * z + -0x1.a01a01a01a01ap-13;
    p = p * z + 0x1.1111111111111p-7;
    p = p * z + -0x1.5555555555555p-3;
    return r + p * (z * r);
}

/** Cosine polynomial for |r| ≤ π/4. */
inline double cosKernel (double r) noexcept
{
    const double z = r * r;
    double p = z * 0x1.ae7f3e733b81fp-45 + -0x1.93974a8c07c9dp-37;
    p = p * z + 0x1.1eed8eff8d898p-29;
    // One unit in the last place above the double nearest -1/10!, unlike the exp2 coefficient.
    p = p * z + -0x1.27e4fb7789f5dp-22;
    p = p * z + 0x1.a01a01a01a01ap-16;
    p = p * z + -0x1.6c16c16c16c17p-10;
    p = p * z + 0x1.5555555555555p-5;
    p = p * z + -0.5;
    p = p * z + 1.0;
    return p;
}

namespace portable
{
constexpr double TRIG_LIMIT = 0x1p24;

inline bool trigArgumentInRange (double x) noexcept
{
    return (x < 0.0 ? -x : x) < TRIG_LIMIT; // false for NaN and ±∞
}
} // namespace portable

/** Sine; NaN unless |x| < 2^24. */
inline double portableSin (double x) noexcept
{
    if (! portable::trigArgumentInRange (x))
        return portable::quietNaN();
    int q = 0;
    const double r = reduceHalfPi (x, q);
    switch (q)
    {
        case 0: return sinKernel (r);
        case 1: return cosKernel (r);
        case 2: return -sinKernel (r);
        default: return -cosKernel (r);
    }
}

/** Cosine by the same reduction and guard as portableSin. */
inline double portableCos (double x) noexcept
{
    if (! portable::trigArgumentInRange (x))
        return portable::quietNaN();
    int q = 0;
    const double r = reduceHalfPi (x, q);
    switch (q)
    {
        case 0: return cosKernel (r);
        case 1: return -sinKernel (r);
        case 2: return -cosKernel (r);
        default: return sinKernel (r);
    }
}

/** Hyperbolic tangent of the argument clamped to ±9.125, as a rational approximation. */
inline float portableTanh (float x) noexcept
{
    double a = static_cast<double> (x);
    if (a > 9.125)
        a = 9.125;
    if (a < -9.125)
        a = -9.125;

    const double c = a * a;
    const double d = c * c;
    const double d2 = d * d;
    const double numerator = ((((c * 0x1.61c820d61f35ep-15 + 0x1.21cecada59b59p-8) * d)
                               + (c * 0x1.20b16cc824790p-3 + 1.0))
                              + ((c * 0x1.3ff07c40bdc52p-35 + 0x1.daffad7fb9beep-24) * d2))
                             * a;
    const double denominator = (((c * 0x1.063182600f9dep-11 + 0x1.de3613fa41a34p-6) * d)
                                + (c * 0x1.e5ae0bb427aa2p-2 + 1.0))
                               + ((c * 0x1.929c355174e6ep-29 + 0x1.5c3b3f22e7017p-19) * d2);
    return static_cast<float> (numerator / denominator);
}
} // namespace vantrel::session
