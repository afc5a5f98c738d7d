/*
 * Tests the in-place transform against results known from the mathematics: an impulse, a single
 * phasor, a round trip and a direct sum. Direction -1 is the forward transform, with a negative
 * exponent, and +1 the inverse, and neither divides by the length. Tolerances grow with the size
 * of the expected values. Lengths the transform does not handle must leave the data as it was.
 */
#include "core/numeric/FftRadix2.h"

#include "UnitLcg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

using namespace vantrel::session;

namespace
{
using Values = std::vector<std::complex<double>>;

void transform (Values& v, int direction) { fftRadix2 (v.data(), v.size(), direction); }

// Goes by the length of the first argument, so the second must be at least as long.
double largestError (const Values& got, const Values& expected)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max (worst, std::abs (got[i] - expected[i]));
    return worst;
}
} // namespace

TEST (FftRadix2, AnImpulseGivesAllOnes)
{
    for (std::size_t n : { 2u, 8u, 64u, 4096u })
    {
        Values v (n);
        // Element 0 has the factor 1 in every bin and the others are zero, so the results can be
        // compared exactly.
        v[0] = 1.0;
        transform (v, -1);
        for (std::size_t k = 0; k < n; ++k)
        {
            EXPECT_EQ (v[k].real(), 1.0) << n << " bin " << k;
            EXPECT_EQ (v[k].imag(), 0.0) << n << " bin " << k;
        }
    }
}

TEST (FftRadix2, ARisingPhasorFallsInBinOne)
{
    for (std::size_t n : { 4u, 16u, 1024u, 4096u })
    {
        Values v (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            // The phasor turns once over the array in the positive sense, so the forward transform
            // cancels the turn in bin 1 and adds up n ones there. With the opposite sign the sum
            // would land in bin n - 1, which the loop below requires to be near zero.
            const double phase = 2.0 * M_PI * static_cast<double> (i) / static_cast<double> (n);
            v[i] = { std::cos (phase), std::sin (phase) };
        }
        transform (v, -1);
        const double N = static_cast<double> (n);
        EXPECT_NEAR (v[1].real(), N, 1e-9 * N) << n;
        EXPECT_NEAR (v[1].imag(), 0.0, 1e-9 * N) << n;
        for (std::size_t k = 2; k < n; ++k)
            EXPECT_LT (std::abs (v[k]), 1e-9 * N) << n << " bin " << k;
        EXPECT_LT (std::abs (v[0]), 1e-9 * N) << n;
    }
}

TEST (FftRadix2, ForwardThenInverseScalesByTheLength)
{
    UnitLcg random { 0x853c49e6748fea9bull };
    for (std::size_t n : { 2u, 32u, 512u, 4096u })
    {
        Values input (n);
        for (auto& x : input)
            x = { random.next(), random.next() };
        Values v = input;
        transform (v, -1);
        transform (v, +1);
        // For two values the forward pass gives (a + b, a - b) and the inverse (2a, 2b), hence the
        // factor n.
        Values expected (n);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = input[i] * static_cast<double> (n);
        EXPECT_LT (largestError (v, expected), 1e-12 * static_cast<double> (n)) << n;
    }
}

// The independent truth is the direct sum in long double with the C library's long double
// sine and cosine; the error is measured against the spectrum's largest magnitude.
TEST (FftRadix2, RandomInputsAgreeWithADirectTransform)
{
    UnitLcg random { 0x853c49e6748fea9bull };
    for (std::size_t n = 2; n <= 4096; n *= 2)
    {
        for (int direction : { -1, +1 })
        {
            Values input (n);
            for (auto& x : input)
                x = { random.next(), random.next() };

            std::vector<long double> cosines (n), sines (n);
            for (std::size_t j = 0; j < n; ++j)
            {
                const long double phase = 2.0L * 3.14159265358979323846264338327950288L * static_cast<long double> (j)
                                          / static_cast<long double> (n);
                cosines[j] = std::cos (phase);
                // The direction is the sign of the exponent, so only the sine changes with it.
                sines[j] = direction * std::sin (phase);
            }
            Values expected (n);
            double largest = 0.0;
            for (std::size_t k = 0; k < n; ++k)
            {
                long double re = 0.0L, im = 0.0L;
                for (std::size_t i = 0; i < n; ++i)
                {
                    // The factors repeat every n steps, so the table needs only n entries: for n =
                    // 8, i = 3 and k = 5, 15 becomes 7.
                    const std::size_t j = (i * k) % n;
                    const long double xr = input[i].real(), xi = input[i].imag();
                    re += xr * cosines[j] - xi * sines[j];
                    im += xr * sines[j] + xi * cosines[j];
                }
                expected[k] = { static_cast<double> (re), static_cast<double> (im) };
                largest = std::max (largest, std::abs (expected[k]));
            }

            Values v = input;
            transform (v, direction);
            // A bin can be tiny because large terms cancel, so its error is not measured against
            // its own size.
            EXPECT_LT (largestError (v, expected), 1e-9 * largest) << "N " << n << " direction " << direction;
        }
    }
}

TEST (FftRadix2, ShortAndUnevenArraysAreLeftAlone)
{
    // The inner braces make one complex number, so the array has length 1.
    Values one { { 3.0, -2.0 } };
    transform (one, -1);
    EXPECT_EQ (one[0], std::complex<double> (3.0, -2.0));
    fftRadix2 (nullptr, 0, -1);

    // A real transform of six ones would give 6 in bin 0 and zeros elsewhere, so unchanged ones
    // show that nothing was done.
    Values six (6, { 1.0, 0.0 });
    transform (six, -1);
    for (const auto& x : six)
        EXPECT_EQ (x, std::complex<double> (1.0, 0.0));
}
