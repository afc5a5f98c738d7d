/*
 * Checks the portable math functions in two ways: selected results must match bit for bit, and
 * random arguments must stay within a few units in the last place of the C library. bitsOf serves
 * the exact tests and ulpDistance builds on it for the random ones. The expected values are those
 * of the portable functions, which in places differ on purpose from the C library, so the tables
 * must not be refreshed from std:: results.
 */
#include "core/numeric/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace vantrel::session;

namespace
{
// Comparing bits tells -0 from 0 and lets a NaN equal itself, neither of which == does. memcpy
// reads the bits without breaking the aliasing rules.
std::uint64_t bitsOf (double d)
{
    std::uint64_t b;
    std::memcpy (&b, &d, sizeof b);
    return b;
}

// Counts the representable doubles between a and b. The difference has to fit into 64 signed bits,
// which holds for two results of the same sign.
std::int64_t ulpDistance (double a, double b)
{
    auto ordered = [] (double d) {
        const auto bits = static_cast<std::int64_t> (bitsOf (d));
        // Negative doubles grow in magnitude as their bits grow, so they are mirrored to run
        // downwards from zero. -0 has the bits of the minimum and maps to 0, like +0; the smallest
        // negative subnormal maps to -1.
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const auto d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = 3.141592653589793;

struct ExactCase
{
    const char* name;
    double got;
    double expected;
};
} // namespace

TEST (PortableMath, GivesTheDocumentedValuesBitForBit)
{
    // Some entries are not the correctly rounded result: 2^1023.5 would still fit a double, yet
    // inf is expected because the exponent rounds up to 1024. Likewise 10^-1 comes out one step
    // below 0.1. Such values pin the algorithm's exact steps.
    const ExactCase cases[] = {
        { "exp2(-0)", portableExp2 (-0.0), 1.0 },
        { "exp2(1023.5) rounds to k = 1024", portableExp2 (1023.5), inf },
        { "exp2(-1074.4) smallest subnormal", portableExp2 (-1074.4), std::numeric_limits<double>::denorm_min() },
        { "exp2(-1074.6)", portableExp2 (-1074.6), 0.0 },
        { "exp2(-1075)", portableExp2 (-1075.0), 0.0 },
        { "exp2(10)", portableExp2 (10.0), 1024.0 },
        { "log2(1)", portableLog2 (1.0), 0.0 },
        { "log2(2^-1074) through the subnormal step", portableLog2 (std::numeric_limits<double>::denorm_min()), -1074.0 },
        { "log2(-0)", portableLog2 (-0.0), -inf },
        { "log2(+inf)", portableLog2 (inf), inf },
        { "log10(0.1)", portableLog10 (0.1), -1.0 },
        { "log10(1e-300)", portableLog10 (1e-300), -300.0 },
        { "log10(+inf)", portableLog10 (inf), inf },
        { "log10(0)", portableLog10 (0.0), -inf },
        { "exp10(0)", portableExp10 (0.0), 1.0 },
        { "exp10(-1) is not 0.1", portableExp10 (-1.0), 0.09999999999999999 },
        { "exp10(308.2) exponent reaches 1023.5", portableExp10 (308.2), inf },
        { "exp10(308.26)", portableExp10 (308.26), inf },
        { "exp10(-324)", portableExp10 (-324.0), 0.0 },
        { "pow(-3, 0)", portablePow (-3.0, 0.0), 1.0 },
        { "pow(0, -0)", portablePow (0.0, -0.0), 1.0 },
        { "pow(10, -2)", portablePow (10.0, -2.0), 0.010000000000000002 },
        { "sin(-pi/4) through quadrant 3", portableSin (-pi / 4.0), -0.7071067811865475 },
        { "sin(0)", portableSin (0.0), 0.0 },
        { "cos(0)", portableCos (0.0), 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bitsOf (c.got), bitsOf (c.expected)) << c.name << ": got " << c.got;
}

TEST (PortableMath, DomainErrorsGiveNaN)
{
    // The power function is stricter than C's, where pow(0, 2) is 0, pow(inf, 2) is inf and
    // pow(NaN, 0) is 1; here all three are NaN. The sine refuses from 2^24 on.
    const double nanCases[] = {
        portableLog2 (-1.0),
        portableLog10 (-1.0),
        portablePow (0.0, 2.0),
        portablePow (-8.0, 1.0 / 3.0),
        portablePow (inf, 2.0),
        portablePow (2.0, inf),
        portablePow (std::nan (""), 0.0),
        portableSin (0x1p24),
        portableSin (inf),
        portableSin (std::nan ("")),
        portableCos (-inf),
        portableExp2 (std::nan ("")),
        portableExp10 (std::nan ("")),
    };
    for (size_t i = 0; i < std::size (nanCases); ++i)
        EXPECT_TRUE (std::isnan (nanCases[i])) << "case " << i;
    // isnan ignores sign and payload, so the bit pattern is checked too: sign clear, quiet bit
    // set, payload zero.
    EXPECT_EQ (bitsOf (portableLog2 (-1.0)), 0x7ff8000000000000ull);
}

TEST (PortableMath, TanhClampsAndRounds)
{
    // The largest float below one. The true tanh(9) is about 1 - 3.05e-8, just under the midpoint
    // 1 - 2.98e-8, so it rounds down; at 9.125 it lies above the midpoint and gives 1.
    EXPECT_EQ (portableTanh (9.0f), 0.99999994f);
    EXPECT_EQ (portableTanh (9.125f), 1.0f);
    EXPECT_EQ (portableTanh (100.0f), 1.0f);
    EXPECT_EQ (portableTanh (-100.0f), -1.0f);
    EXPECT_EQ (portableTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::isnan (portableTanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (PortableMath, StaysWithinAFewUlpOfTheCLibrary)
{
    // A fixed seed repeats the same engine sequence on every run.
    std::mt19937_64 random (20261221);
    std::uniform_real_distribution<double> wide (-1000.0, 1000.0);
    // Draws a decimal exponent, not the argument: y = 10^exponent is positive and runs from 1e-300
    // to 1e300, clear of subnormals and overflow.
    std::uniform_real_distribution<double> positive (-300.0, 300.0);
    std::uniform_real_distribution<double> angle (-1000.0, 1000.0);
    std::int64_t worst[6] = {};
    // pow carries log2's rounding into the exponent, so its error grows with |y·log2 x|.
    double worstPowExcess = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const double x = wide (random);
        worst[0] = std::max (worst[0], ulpDistance (portableExp2 (x), std::exp2 (x)));
        const double y = std::pow (10.0, positive (random));
        worst[1] = std::max (worst[1], ulpDistance (portableLog2 (y), std::log2 (y)));
        // Near y = 1 the logarithm crosses zero, where a tiny absolute error spans many
        // representable values. The sine is skipped near its zeros for the same reason.
        if (std::fabs (std::log10 (y)) > 1e-3)
            worst[2] = std::max (worst[2], ulpDistance (portableLog10 (y), std::log10 (y)));
        // Keeps the exponent within -300 to 300, so 10^e stays finite and normal.
        const double e = x * 0.3;
        worst[3] = std::max (worst[3], ulpDistance (portableExp10 (e), std::pow (10.0, e)));
        const double a = angle (random);
        if (std::fabs (std::sin (a)) > 1e-6)
            worst[4] = std::max (worst[4], ulpDistance (portableSin (a), std::sin (a)));
        const double base = std::fabs (x) / 10.0 + 1e-3;
        const double power = x / 100.0;
        // For x near 1000 the base is about 100 and the power about 10, so the limit is 4 + 10 *
        // 6.64, roughly 70 units; for x near 0 it is close to 4.
        const double allowed = 4.0 + std::fabs (power * std::log2 (base));
        worstPowExcess = std::max (worstPowExcess, double (ulpDistance (portablePow (base, power), std::pow (base, power))) - allowed);
    }
    // The maximum starts at zero, so it stays there unless some sample exceeded its own allowance.
    EXPECT_LE (worstPowExcess, 0.0) << "pow";
    const char* names[] = { "exp2", "log2", "log10", "exp10", "sin" };
    for (int f = 0; f < 5; ++f)
        EXPECT_LE (worst[f], 4) << names[f];

    float worstTanh = 0.0f;
    for (float x = -9.0f; x <= 9.0f; x += 0.001f)
        worstTanh = std::max (worstTanh, std::fabs (portableTanh (x) - std::tanh (x)));
    // A rational approximation: good to about single precision, not exact.
    EXPECT_LT (worstTanh, 1e-6f);
}

// The cosine's guard sits at 2^24: from there on (and for NaN) the reduction could no longer keep
// its bits, so it refuses; just below it still answers.
TEST (PortableMath, CosineRefusesFromTwoToThe24)
{
    EXPECT_EQ (bitsOf (portableCos (0.0)), bitsOf (1.0));
    EXPECT_TRUE (std::isnan (portableCos (0x1p24)));
    EXPECT_TRUE (std::isnan (portableCos (-0x1p24)));
    EXPECT_TRUE (std::isnan (portableCos (std::nan (""))));
    // The largest double below 2^24, so the guard is tested on both sides with nothing in between.
    const double below = std::nextafter (0x1p24, 0.0);
    EXPECT_TRUE (std::isfinite (portableCos (below)));
    EXPECT_LE (std::abs (portableCos (below)), 1.0);
}

// Halves of pi/2 round away from zero, so -x lands in the mirrored quadrant with the mirrored
// remainder: the cosine is even bit for bit, quadrant edges and huge arguments included.
TEST (PortableMath, CosineIsEvenBitForBit)
{
    std::mt19937_64 random (28);
    std::uniform_real_distribution<double> exponent (-30.0, 24.0);
    for (int i = 0; i < 200000; ++i)
    {
        // Drawing the exponent spreads the samples evenly over the powers of two; a uniform x
        // would put half of them above 2^23 and hardly any near zero.
        const double x = std::nextafter (std::exp2 (exponent (random)), 0x1p24) * (i % 2 == 0 ? 1.0 : 0.999);
        ASSERT_EQ (bitsOf (portableCos (-x)), bitsOf (portableCos (x))) << x;
    }
    const double pi = 3.141592653589793;
    for (int k = -64; k <= 64; ++k)
    {
        // Odd k sit at the quadrant edges, where x / (pi/2) is close to a half: k = 1 gives 0.5. k
        // = 0 compares -0 with 0.
        const double x = k * pi / 4.0;
        ASSERT_EQ (bitsOf (portableCos (-x)), bitsOf (portableCos (x))) << k << " pi/4";
    }
}
