/*
 * Checks a Linkwitz-Riley crossover that splits a signal into a low and a high band, and the
 * sizing and range checks of traceFootprint. The crossover tests read its four filter sections
 * directly and compare their coefficients with a separately written design, then measure the bands
 * by ear of the signal: sines, constants and untouched samples. The calls run in the order
 * prepare, setFrequency, samples, and one test leaves out the first two on purpose. The footprint
 * test needs no signal and only compares planned sizes and refusals.
 */
#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/analysis/TraceFootprint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;
// The square root of 2 is the damping that makes a second-order section a Butterworth one.
constexpr double k = 1.414213562373095;

// The section design written out with the library's tangent, an independent truth.
void expectDesign (const SvfSection& s, double rate, double hz, bool low)
{
    // The tangent prewarps the corner, so the digital section has its corner exactly at hz. The
    // three coefficients get a small tolerance for rounding, while the mix values are compared
    // exactly because they are set, not calculated.
    const double g = std::tan (hz * pi / rate);
    const double a1 = 1.0 / ((k + g) * g + 1.0);
    EXPECT_NEAR (s.a1, a1, 1e-15);
    EXPECT_NEAR (s.a2, a1 * g, 1e-15);
    EXPECT_NEAR (s.a3, a1 * g * g, 1e-15);
    EXPECT_EQ (s.m0, low ? 0.0 : 1.0);
    EXPECT_EQ (s.m1, low ? 0.0 : -k);
    EXPECT_EQ (s.m2, low ? 1.0 : -1.0);
}

// Gets the gain of one band by playing one second of a unit sine and taking the largest output of
// the second half, when the start-up has died away. At 1000 Hz and 48 kHz a cycle has 48 samples,
// so the sampled peak can fall short by at most 0.2 %, about 0.001 on a gain of 0.5.
double bandGain (LinkwitzRileyCrossover& x, bool low, double hz, double rate)
{
    // Clears what earlier samples left in the sections, so that one crossover can be measured
    // several times.
    x.reset();
    double peak = 0.0;
    const int frames = static_cast<int> (rate);
    for (int i = 0; i < frames; ++i)
    {
        const auto s = static_cast<float> (std::sin (2.0 * pi * hz * i / rate));
        const float y = low ? x.lowSample (0, s) : x.highSample (0, s);
        if (i > frames / 2)
            peak = std::max (peak, std::fabs (static_cast<double> (y)));
    }
    return peak;
}
} // namespace

TEST (LinkwitzRileyCrossover, DesignsFourButterworthSections)
{
    LinkwitzRileyCrossover x;
    x.prepare (48000.0, 2);
    x.setFrequency (120.0f);
    expectDesign (x.low1, 48000.0, 120.0, true);
    expectDesign (x.low2, 48000.0, 120.0, true);
    expectDesign (x.high1, 48000.0, 120.0, false);
    expectDesign (x.high2, 48000.0, 120.0, false);
}

TEST (LinkwitzRileyCrossover, LimitsTheDesignFrequency)
{
    // The upper limit is 0.49 × 48000 = 23520 Hz, just under half the rate, where the tangent
    // would run away. Below, the design stops at 1 Hz, also for zero and negative requests.
    const std::pair<float, double> cases[] = { { 30000.0f, 23520.0 }, { 0.25f, 1.0 }, { 0.0f, 1.0 }, { -40.0f, 1.0 } };
    for (auto [asked, designed] : cases)
    {
        LinkwitzRileyCrossover x;
        x.prepare (48000.0, 1);
        x.setFrequency (asked);
        // The field keeps the frequency that was asked for; only the coefficients use the limited
        // one.
        EXPECT_EQ (x.frequency, asked);
        expectDesign (x.low1, 48000.0, designed, true);
        expectDesign (x.high2, 48000.0, designed, false);
    }
}

TEST (LinkwitzRileyCrossover, PrepareClampsChannelsAndResetKeepsTheDesign)
{
    LinkwitzRileyCrossover x;
    x.prepare (44100.0, 0);
    EXPECT_EQ (x.low1.channels, 1);
    x.prepare (44100.0, 40);
    EXPECT_EQ (x.high2.channels, 16);
    x.setFrequency (500.0f);
    // Fills the state of channel 3, so that reset has something to clear.
    for (int i = 0; i < 100; ++i)
    {
        x.lowSample (3, 0.5f);
        x.highSample (3, 0.5f);
    }
    const auto before = x.low2;
    x.reset();
    EXPECT_EQ (x.low2.a1, before.a1);
    EXPECT_EQ (x.low2.a3, before.a3);
    EXPECT_EQ (x.low2.sampleRate, 44100.0);
    EXPECT_EQ (x.low2.channels, 16);
    EXPECT_EQ (x.frequency, 500.0f);
    for (const auto* s : { &x.low1, &x.low2, &x.high1, &x.high2 })
        for (int c = 0; c < 16; ++c)
        {
            EXPECT_EQ (s->ic1eq[c], 0.0f);
            EXPECT_EQ (s->ic2eq[c], 0.0f);
        }
}

TEST (LinkwitzRileyCrossover, NeverPreparedPassesTheSignal)
{
    LinkwitzRileyCrossover x;
    for (float v : { 0.1f, -0.7f, 1.0f })
    {
        EXPECT_EQ (x.lowSample (0, v), v);
        EXPECT_EQ (x.highSample (1, v), v);
    }
}

// DC settles in the low band and vanishes from the high band; at the crossover each band is
// 6 dB down, the mark of a Linkwitz-Riley pair.
TEST (LinkwitzRileyCrossover, SplitsAtTheCrossover)
{
    LinkwitzRileyCrossover x;
    x.prepare (48000.0, 1);
    x.setFrequency (1000.0f);
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        // Only the last sample of the second counts, long after a 1000 Hz split has settled.
        low = x.lowSample (0, 1.0f);
        high = x.highSample (0, 1.0f);
    }
    EXPECT_NEAR (low, 1.0f, 1e-5f);
    EXPECT_NEAR (high, 0.0f, 1e-5f);
    // Each band runs through two sections with a gain of 0.7071 at the corner, and 0.7071 × 0.7071
    // = 0.5.
    EXPECT_NEAR (bandGain (x, true, 1000.0, 48000.0), 0.5, 2e-3);
    EXPECT_NEAR (bandGain (x, false, 1000.0, 48000.0), 0.5, 2e-3);
    // Three octaves beyond the split a band is down to about 1 / (1 + 8^4), or 0.00024, far under
    // the limit.
    EXPECT_LT (bandGain (x, true, 8000.0, 48000.0), 0.01);
    EXPECT_LT (bandGain (x, false, 125.0, 48000.0), 0.01);
}

TEST (TraceFootprint, PlansTheAnalyserAndRefusesBadSettings)
{
    TraceSettings s;
    s.durationSeconds = 10.0;
    // The scratch holds 1024 frames × 2 channels = 2048 floats. A step of 4800 frames is 100 ms
    // and a hop of 480 is a tenth of it; ten seconds hold 100 steps, and the plan has eight rows
    // more.
    const auto f = traceFootprint (48000.0, 1024, 2, s);
    ASSERT_TRUE (f.valid);
    EXPECT_EQ (f.scratchFloats, 2048);
    EXPECT_EQ (f.stepFrames, 4800);
    EXPECT_EQ (f.hopFrames, 480);
    EXPECT_EQ (f.traceRows, 108u);

    struct Case
    {
        double rate;
        std::int32_t block, channels;
        double split, duration, floor, stepMs;
    };
    // Each row puts one value out of range, so a failure points at one rule. The split limit is
    // 0.45 × 48000 = 21600 Hz, and a step of 0.001 ms is 0.048 frames.
    const Case refused[] = {
        { 48000.0, 1024, 2, 21601.0, 10.0, -96.0, 100.0 }, // split above 0.45 × rate
        { 48000.0, 1024, 2, 30.0, 0.0, -96.0, 100.0 },     // no duration
        { 7999.0, 1024, 2, 30.0, 10.0, -96.0, 100.0 },
        { 48000.0, 0, 2, 30.0, 10.0, -96.0, 100.0 },
        { 48000.0, 1024, 17, 30.0, 10.0, -96.0, 100.0 },
        { 48000.0, 1024, 2, 30.0, 10.0, -401.0, 100.0 },
        { 48000.0, 1024, 2, 30.0, 10.0, -96.0, 0.0 },
        { 48000.0, 1024, 2, 30.0, 10.0, -96.0, 0.001 },    // a tail window under one frame
        { 48000.0, 1024, 2, 30.0, 360001.0, -96.0, 100.0 },
    };
    for (const auto& c : refused)
    {
        TraceSettings t;
        t.splitHz = c.split;
        t.durationSeconds = c.duration;
        t.floorDb = c.floor;
        t.stepMs = c.stepMs;
        EXPECT_FALSE (traceFootprint (c.rate, c.block, c.channels, t).valid) << c.rate << " " << c.split << " " << c.duration;
    }
}
