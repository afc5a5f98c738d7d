/*
 * Pins the tangent at chosen points and at its input limit, then compares it with the C library
 * over a sweep.
 */
#include "core/numeric/DeterministicTan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

TEST (DeterministicTan, FixedPoints)
{
    EXPECT_EQ (deterministicTan (0.0), 0.0);
    EXPECT_LE (std::fabs (deterministicTan (0.7853981633974483) - 1.0), std::ldexp (1.0, -52));
    // The limit itself, 2^24, is already refused; 16777215 still gives a number.
    EXPECT_TRUE (std::isnan (deterministicTan (16777216.0)));
    EXPECT_TRUE (std::isnan (deterministicTan (-16777216.0)));
    EXPECT_TRUE (std::isnan (deterministicTan (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (deterministicTan (std::numeric_limits<double>::infinity())));
    EXPECT_FALSE (std::isnan (deterministicTan (16777215.0)));
}

// The C library's tangent is an independent truth: within a few ulps over all four quadrants,
// and odd, bit for bit.
TEST (DeterministicTan, AgreesWithTheLibraryAndIsOdd)
{
    for (int i = -2000; i <= 2000; ++i)
    {
        // Reaches about 7.5 on both sides, more than a full turn; the remainder term makes the
        // steps uneven.
        const double x = i * 0.00377 + (i % 7) * 1e-3;
        const double t = deterministicTan (x);
        const double expected = std::tan (x);
        // Steps away from zero. At x = 0 this is 0.
        const double ulp = std::fabs (std::nextafter (expected, 2.0 * expected) - expected);
        EXPECT_LE (std::fabs (t - expected), 4.0 * ulp + 1e-300) << x;
        EXPECT_EQ (deterministicTan (-x), -t) << x;
    }
}
