/*
 * Checks the colour made from three band levels: exact colours for single bands and unusable
 * input, then the rounding over a grid of levels.
 */
#include "dorvel/view/SpectrumColour.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamblet::dorvel;

TEST (SpectrumColour, ColourStopsOfTheBands)
{
    // Negative, NaN and infinite levels fall back to the grey of silence.
    const struct { float low, mid, high; SpectrumColour colour; } cases[] = {
        { 0.0f, 0.0f, 0.0f, { 150, 150, 150 } },
        { 1.0f, 0.0f, 0.0f, { 248, 64, 48 } },
        { 0.0f, 1.0f, 0.0f, { 88, 224, 120 } },
        { 0.0f, 0.0f, 1.0f, { 120, 120, 248 } },
        { -1.0f, -2.0f, 0.0f, { 150, 150, 150 } },
        { NAN, 1.0f, 0.0f, { 150, 150, 150 } },
        { 0.0f, 1.0f, INFINITY, { 150, 150, 150 } },
    };
    for (const auto& c : cases)
    {
        const SpectrumColour got = spectrumColour (c.low, c.mid, c.high);
        EXPECT_EQ (got, c.colour) << c.low << " " << c.mid << " " << c.high << ": " << int (got.red)
                                  << " " << int (got.green) << " " << int (got.blue);
    }
}

TEST (SpectrumColour, ComponentsAreMultiplesOfEight)
{
    for (float low = 0.0f; low <= 1.0f; low += 0.125f)
        for (float high = 0.0f; high <= 0.2f; high += 0.025f)
        {
            // The middle band stays at 0.3 so that the grey never turns up: its 150 is not a
            // multiple of 8.
            const SpectrumColour c = spectrumColour (low, 0.3f, high);
            EXPECT_EQ (c.red % 8, 0);
            EXPECT_EQ (c.green % 8, 0);
            EXPECT_EQ (c.blue % 8, 0);
        }
}
