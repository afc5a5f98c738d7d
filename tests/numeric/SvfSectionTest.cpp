/*
 * Checks a state-variable filter section: with default coefficients it passes samples through,
 * prepare clamps the channel count and clears state, svfTick matches values worked out by hand,
 * and flushFilterStates repairs the two state arrays. Most comparisons are exact, so a change in
 * svfTick that only alters rounding can still fail here.
 */
#include "core/numeric/SvfSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

TEST (SvfSection, DefaultPassesThroughAndPrepareClampsChannels)
{
    SvfSection s;
    for (float x : { 0.5f, -1.0f, 3.25f })
        EXPECT_EQ (svfTick (s, 3, x), x);
    // Index 5 lies beyond the single channel that prepare (48000.0, 0) leaves, so this shows that
    // prepare clears states past the channel count too.
    s.ic1eq[5] = 1.0f;
    s.prepare (48000.0, 0);
    EXPECT_EQ (s.channels, 1);
    EXPECT_EQ (s.ic1eq[5], 0.0f);
    EXPECT_EQ (s.sampleRate, 48000.0);
    s.prepare (48000.0, 40);
    EXPECT_EQ (s.channels, 16);
    EXPECT_EQ (svfTick (s, 16, 0.25f), 0.25f);
    EXPECT_EQ (svfTick (s, -1, 0.25f), 0.25f);
}

// A low-pass section (mix 0, 0, 1) at 1 kHz, 48 kHz: DC passes with gain 1, and one tick follows
// the update equations written out by hand.
TEST (SvfSection, LowPassTickFollowsTheUpdate)
{
    SvfSection s;
    s.prepare (48000.0, 1);
    const double g = std::tan (3.141592653589793 * 1000.0 / 48000.0);
    const double k = std::sqrt (2.0);
    s.a1 = 1.0 / (1.0 + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
    s.m0 = 0.0;
    s.m1 = 0.0;
    s.m2 = 1.0;

    const double band = s.a2 * 1.0;
    const double low = s.a3 * 1.0;
    EXPECT_EQ (svfTick (s, 0, 1.0f), static_cast<float> (low));
    // From zero state, each integrator ends at twice its tick value, doubled in double precision
    // and then stored as float.
    EXPECT_EQ (s.ic1eq[0], static_cast<float> (2.0 * band));
    EXPECT_EQ (s.ic2eq[0], static_cast<float> (2.0 * low));

    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = svfTick (s, 0, 1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-6f);
}

TEST (SvfSection, FlushClearsBrokenPairsAndTinyStates)
{
    SvfSection s;
    s.prepare (48000.0, 3);
    s.ic1eq[0] = std::numeric_limits<float>::infinity();
    s.ic2eq[0] = 0.5f;
    // A tiny value is cleared alone and its partner 0.5 stays, while the infinity above takes its
    // partner with it.
    s.ic1eq[1] = 1e-16f;
    s.ic2eq[1] = 0.5f;
    s.ic1eq[2] = std::numeric_limits<float>::quiet_NaN();
    s.ic2eq[2] = 2e-15f;
    s.ic1eq[3] = 1e-20f; // beyond the section's channels: left alone
    flushFilterStates (s);
    EXPECT_EQ (s.ic1eq[0], 0.0f);
    EXPECT_EQ (s.ic2eq[0], 0.0f);
    EXPECT_EQ (s.ic1eq[1], 0.0f);
    EXPECT_EQ (s.ic2eq[1], 0.5f);
    EXPECT_EQ (s.ic1eq[2], 0.0f);
    EXPECT_EQ (s.ic2eq[2], 0.0f);
    EXPECT_EQ (s.ic1eq[3], 1e-20f);
}
