/*
 * Checks how float samples become integers: the random numbers behind the dither, the test for
 * samples that already lie on a depth's grid, and the rounding, clamping and left-justifying done
 * with and without dither.
 */
#include "brimvale/shared/Quantizer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet::brimvale::files;

TEST (Quantizer, DitherNumbersFollowTheFrameworksGenerator)
{
    // juce::Random runs the same 48-bit generator; its float form rounds the quotient to a float.
    juce::Random framework (0x5eed);
    // A default DitherRandom has to start where the framework's generator does with the seed
    // above.
    DitherRandom ours;
    for (int i = 0; i < 10000; ++i)
    {
        const double value = ours.next();
        ASSERT_GE (value, 0.0);
        ASSERT_LE (value, 0.9999999);
        ASSERT_NEAR (value, framework.nextFloat(), 6e-8) << "value " << i;
    }
}

TEST (Quantizer, SamplesOnTheGridAreExact)
{
    const std::vector<std::vector<float>> on16 { { 0.0f, 1.0f, -1.0f, 12345.0f / 32768.0f, -3.0f / 32768.0f } };
    EXPECT_TRUE (Quantizer::exact (on16, 16));
    EXPECT_TRUE (Quantizer::exact (on16, 24));
    // 12345 / 32768 falls between the steps of 8 bits, as 12345 / 256 is about 48.2.
    EXPECT_FALSE (Quantizer::exact (on16, 8));
    const std::vector<std::vector<float>> offInSecond { { 0.0f }, { 0.3f } };
    EXPECT_FALSE (Quantizer::exact (offInSecond, 16));
    const std::vector<std::vector<float>> notANumber { { std::numeric_limits<float>::quiet_NaN() } };
    EXPECT_FALSE (Quantizer::exact (notANumber, 16));
    EXPECT_TRUE (Quantizer::exact ({}, 16));
}

TEST (Quantizer, RoundsHalvesAwayClampsAndLeftJustifies)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float sample;
        std::int32_t sixteen;
    } cases[] = {
        { 1.0f, 32767 },          { -1.0f, -32768 },          { 0.5f / 32768.0f, 1 },   { -0.5f / 32768.0f, -1 },
        { 0.49f / 32768.0f, 0 },  { 2.0f, 32767 },            { -2.0f, -32768 },        { inf, 32767 },
        { -inf, -32768 },         { std::nanf (""), 0 },      { 0.0f, 0 },
    };
    Quantizer q16 (16, false);
    Quantizer q24 (24, false);
    for (const auto& c : cases)
    {
        std::int32_t out = 0;
        q16.run (&c.sample, &out, 1);
        EXPECT_EQ (out, c.sixteen * 65536) << c.sample;
    }
    const float third = 1.0f / 3.0f;
    std::int32_t out = 0;
    q24.run (&third, &out, 1);
    // The float nearest 1/3 is 2796202.75 steps of 24 bits, which rounds to 2796203; times 256
    // moves it to the top of the 32 bits.
    EXPECT_EQ (out, static_cast<std::int32_t> (std::lround (third * 8388608.0)) * 256);
}

TEST (Quantizer, DitherMovesASampleByLessThanOneStepEitherWay)
{
    Quantizer q (16, true);
    std::vector<float> in (20000, 100.25f / 32768.0f);
    std::vector<std::int32_t> out (in.size());
    q.run (in.data(), out.data(), static_cast<int> (in.size()));
    int seen[3] = {};
    for (std::int32_t v : out)
    {
        const int step = v / 65536;
        // Noise under one step keeps 100.25 between 99.25 and 101.25, which rounds to 99, 100 or
        // 101. With triangular noise 100 comes up in about 69% of the draws, 101 in 28% and 99 in
        // 3%.
        ASSERT_TRUE (step >= 99 && step <= 101) << step;
        ++seen[step - 99];
    }
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], seen[0]);
    EXPECT_GT (seen[2], 0);
}
