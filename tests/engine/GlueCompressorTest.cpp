/*
 * Feeds short synthetic buffers through the compressor and compares trace, audio and detector
 * state with values worked out by hand. A compressor is prepared, then configured, then processes
 * in place: the detector follows the audio or a separate key, its gain in dB goes to the optional
 * trace, and the audio leaves a ring delayed by the lookahead. As process overwrites its input, a
 * buffer needed again is copied or refilled.
 */
#include "core/engine/GlueCompressor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double rate = 48000.0;

GlueSettings settingsOf (int rms, double thresholdDb, double ratio, double kneeDb, double lookaheadMs)
{
    GlueSettings s;
    s.curve.detectorRms = rms;
    s.curve.thresholdDb = thresholdDb;
    s.curve.ratio = ratio;
    s.curve.kneeDb = kneeDb;
    s.curve.rangeDb = 60.0;
    s.curve.attackMs = 10.0;
    s.curve.releaseMs = 100.0;
    s.lookaheadMs = lookaheadMs;
    return s;
}

GlueCompressor preparedGlue (const GlueSettings& s, int channels = 1, double maxLookaheadMs = 5.0)
{
    GlueCompressor g;
    // prepare fixes the limits that configure and process work within, so it comes first.
    // ASSERT_TRUE would not compile in a function that returns a value.
    EXPECT_TRUE (g.prepare (rate, 512, channels, maxLookaheadMs));
    g.configure (s);
    return g;
}

std::vector<float> sine (int frames, double amplitude, double hz)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * hz * i / rate));
    return v;
}

double rmsDb (const float* x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (sum / (to - from));
}

bool sameBits (float a, float b)
{
    // Stricter than ==, as it tells 0 from -0.
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}
} // namespace

TEST (GlueCompressor, SteadySineSettlesOnTheStaticCurve)
{
    // A sine of RMS level -10 dB, 10 dB over the threshold: a ratio of 4 takes 10 x (1 - 1/4).
    GlueCompressor g = preparedGlue (settingsOf (1, -20.0, 4.0, 0.0, 0.0));
    const int frames = 96000;
    // A sine's RMS is its peak over the square root of 2, so an amplitude of 0.447 gives -10 dB.
    std::vector<float> x = sine (frames, std::sqrt (2.0) * std::pow (10.0, -0.5), 1000.0);
    std::vector<float> trace ((size_t) frames);
    float* ch[] { x.data() };
    ASSERT_TRUE (g.process (ch, 1, frames, nullptr, 0, trace.data(), frames));
    // The last 100 ms are checked, after 1.9 s of settling.
    for (int i = frames - 4800; i < frames; ++i)
        EXPECT_NEAR (trace[(size_t) i], -7.5, 0.2) << i;
    EXPECT_NEAR (rmsDb (x.data(), frames - 4800, frames), -17.5, 0.2);
}

TEST (GlueCompressor, BelowTheThresholdTheGainIsOne)
{
    GlueCompressor g = preparedGlue (settingsOf (1, -20.0, 4.0, 0.0, 0.0));
    // Amplitude 0.05 is an RMS near -29 dB, 9 dB under the threshold. The exact comparison below
    // demands a gain of exactly 1.
    std::vector<float> x = sine (9600, 0.05, 1000.0);
    const std::vector<float> original = x;
    float* ch[] { x.data() };
    ASSERT_TRUE (g.process (ch, 1, 9600, nullptr, 0, nullptr, 0));
    EXPECT_EQ (x, original);
}

TEST (GlueCompressor, LookaheadDelaysTheAudioBehindItsGain)
{
    // 1 ms at 48 kHz: the click enters at frame 100 and leaves the ring at frame 148, under the
    // gain the detector computed from it 48 frames earlier.
    GlueSettings s = settingsOf (0, -20.0, 4.0, 0.0, 1.0);
    // The click lasts one frame, so the attack must be very short for the gain to fall by more
    // than 1 dB on it.
    s.curve.attackMs = 0.1;
    GlueCompressor g = preparedGlue (s);
    EXPECT_EQ (g.latency(), 48);
    std::vector<float> x (400, 0.0f), trace (400);
    x[100] = 1.0f;
    float* ch[] { x.data() };
    ASSERT_TRUE (g.process (ch, 1, 400, nullptr, 0, trace.data(), 400));
    EXPECT_EQ (trace[99], 0.0f);
    EXPECT_LT (trace[100], -1.0f);
    for (int i = 0; i < 400; ++i)
    {
        if (i != 148)
        {
            EXPECT_EQ (x[(size_t) i], 0.0f) << i;
        }
    }
    // The click is scaled by the gain of the frame it leaves on. After 1 ms the 100 ms release has
    // undone little of the reduction.
    EXPECT_FLOAT_EQ (x[148], static_cast<float> (std::pow (10.0, trace[148] / 20.0)));
    EXPECT_LT (x[148], 1.0f);
}

TEST (GlueCompressor, WithoutLookaheadEachFrameTakesItsOwnGain)
{
    GlueCompressor g = preparedGlue (settingsOf (0, -30.0, 3.0, 6.0, 0.0));
    EXPECT_EQ (g.latency(), 0);
    std::vector<float> x = sine (4800, 0.8, 440.0);
    const std::vector<float> in = x;
    std::vector<float> trace (4800);
    float* ch[] { x.data() };
    ASSERT_TRUE (g.process (ch, 1, 4800, nullptr, 0, trace.data(), 4800));
    // The comparison is exact, so the factor has to be computed in double and narrowed to float
    // before the multiplication.
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (x[(size_t) i], in[(size_t) i] * static_cast<float> (std::pow (10.0, trace[(size_t) i] / 20.0))) << i;
}

TEST (GlueCompressor, AutomaticMakeupGivesBackHalfTheFullScaleReduction)
{
    struct Case
    {
        double thresholdDb, ratio, kneeDb;
        std::uint8_t autoMakeup;
        double makeupDb, expected;
    };
    // -18 dB at ratio 2 takes 9 dB from a full-scale input; ratio 1 (a bypassed glue) takes none.
    for (const Case& c : { Case { -18.0, 2.0, 0.0, 1, 0.0, 4.5 }, Case { -18.0, 2.0, 0.0, 1, 1.5, 6.0 },
                           Case { -18.0, 1.0, 0.0, 1, 0.0, 0.0 }, Case { -18.0, 2.0, 0.0, 0, 2.0, 2.0 },
                           Case { -12.0, 4.0, 6.0, 1, 0.0, 4.5 } })
    {
        GlueSettings s = settingsOf (0, c.thresholdDb, c.ratio, c.kneeDb, 0.0);
        s.curve.autoMakeup = c.autoMakeup;
        s.curve.makeupDb = c.makeupDb;
        GlueCompressor g = preparedGlue (s);
        EXPECT_DOUBLE_EQ (g.makeupTarget, c.expected) << c.ratio;
        // Half of what the static curve takes at 0 dB is added to the manual makeup. In the last
        // case 0 dB lies 12 dB over the threshold, clear of the 6 dB knee, so the curve takes 12 x
        // 3/4 = 9 dB.
        EXPECT_DOUBLE_EQ (g.makeupTarget, c.makeupDb - (c.autoMakeup ? 0.5 * gainComputerDb (g.detector.curve, 0.0) : 0.0));
        // Right after preparation it is in force at once.
        EXPECT_DOUBLE_EQ (g.makeupCurrent, c.expected);
    }
}

TEST (GlueCompressor, AdvanceSilenceEqualsZeroSamplesBitForBit)
{
    for (const int rms : { 0, 1 })
    {
        SCOPED_TRACE (rms);
        GlueCompressor a = preparedGlue (settingsOf (rms, -30.0, 4.0, 6.0, 0.0));
        std::vector<float> x = sine (9600, 0.9, 200.0);
        float* ch[] { x.data() };
        ASSERT_TRUE (a.process (ch, 1, 9600, nullptr, 0, nullptr, 0));
        // The copy is taken before the silence so that both detectors start from the same state.
        GlueDetector b = a.detector;
        a.detector.advanceSilence (480000);
        for (int i = 0; i < 480000; ++i)
            b.gainOf (0.0f);
        EXPECT_TRUE (sameBits (a.detector.envelope, b.envelope)) << a.detector.envelope << " " << b.envelope;
        EXPECT_TRUE (sameBits (a.detector.gainDb, b.gainDb)) << a.detector.gainDb << " " << b.gainDb;
        // And part of the way, while the gain is still on its way back.
        GlueDetector c = a.detector, d = a.detector;
        // 3000 frames are 62.5 ms, less than the 100 ms release, so the rounding in mid-decay is
        // compared too.
        c.envelope = d.envelope = 0.5f;
        c.gainDb = d.gainDb = -12.0f;
        c.advanceSilence (3000);
        for (int i = 0; i < 3000; ++i)
            d.gainOf (0.0f);
        EXPECT_TRUE (sameBits (c.envelope, d.envelope));
        EXPECT_TRUE (sameBits (c.gainDb, d.gainDb));
    }
}

TEST (GlueCompressor, ANotANumberKeyIsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GlueCompressor a = preparedGlue (settingsOf (1, -30.0, 4.0, 0.0, 1.0));
    GlueCompressor b = preparedGlue (settingsOf (1, -30.0, 4.0, 0.0, 1.0));
    std::vector<float> x = sine (2000, 0.7, 300.0), y = x;
    std::vector<float> badKey (2000, nan), zeroKey (2000, 0.0f);
    badKey[7] = inf;
    float* ax[] { x.data() };
    float* by[] { y.data() };
    const float* k1[] { badKey.data() };
    const float* k2[] { zeroKey.data() };
    // The sine is far above -30 dB, so a final gain of 0 dB shows that the detector heard the key
    // and not the audio. A NaN in x would fail the comparison, as NaN does not equal itself.
    ASSERT_TRUE (a.process (ax, 1, 2000, k1, 1, nullptr, 0));
    ASSERT_TRUE (b.process (by, 1, 2000, k2, 1, nullptr, 0));
    EXPECT_EQ (x, y);
    EXPECT_EQ (a.detector.gainDb, 0.0f);
}

TEST (GlueCompressor, DroppingAChannelClearsItsRing)
{
    GlueCompressor g = preparedGlue (settingsOf (0, -30.0, 2.0, 0.0, 1.0), 2);
    std::vector<float> l (200, 0.5f), r (200, 0.5f);
    float* both[] { l.data(), r.data() };
    ASSERT_TRUE (g.process (both, 2, 200, nullptr, 0, nullptr, 0));
    float* one[] { l.data() };
    std::fill (l.begin(), l.end(), 0.5f);
    // Running one channel must clear the other's ring, or 48 frames of old audio would come out
    // when it returns.
    ASSERT_TRUE (g.process (one, 1, 10, nullptr, 0, nullptr, 0));
    // Channel 2 comes back from silence: its first 48 frames are the cleared ring.
    std::fill (l.begin(), l.end(), 0.5f);
    std::fill (r.begin(), r.end(), 0.5f);
    ASSERT_TRUE (g.process (both, 2, 100, nullptr, 0, nullptr, 0));
    for (int i = 0; i < 48; ++i)
    {
        EXPECT_EQ (r[(size_t) i], 0.0f) << i;
        EXPECT_NE (l[(size_t) i], 0.0f) << i;
    }
    EXPECT_NE (r[48], 0.0f);
}

TEST (GlueCompressor, SameLookaheadKeepsTheRingsAndANewOneClearsThem)
{
    GlueSettings s = settingsOf (0, -30.0, 2.0, 0.0, 1.0);
    GlueCompressor g = preparedGlue (s);
    std::vector<float> x (100, 0.25f);
    float* ch[] { x.data() };
    ASSERT_TRUE (g.process (ch, 1, 100, nullptr, 0, nullptr, 0));
    g.configure (s);
    // The slot before the write position holds the newest sample. Adding ringLength keeps the
    // index from going negative at position 0.
    EXPECT_NE (g.rings[(size_t) ((g.positions[0] + g.ringLength - 1) % g.ringLength)], 0.0f);
    // Old samples would come out at the wrong time under a new delay, so the rings start from
    // zero.
    s.lookaheadMs = 2.0;
    g.configure (s);
    EXPECT_EQ (g.latency(), 96);
    for (float v : g.rings)
        EXPECT_EQ (v, 0.0f);
}

TEST (GlueCompressor, RefusesWhatItWasNotPreparedFor)
{
    GlueCompressor unprepared;
    std::vector<float> x (10, 0.1f);
    float* ch[] { x.data(), x.data(), x.data() };
    EXPECT_FALSE (unprepared.process (ch, 1, 10, nullptr, 0, nullptr, 0));
    GlueCompressor g = preparedGlue (settingsOf (0, -30.0, 2.0, 0.0, 1.0), 2);
    std::vector<float> trace (5);
    EXPECT_FALSE (g.process (ch, 3, 10, nullptr, 0, nullptr, 0));
    EXPECT_FALSE (g.process (ch, -1, 10, nullptr, 0, nullptr, 0));
    // A trace of 5 cannot hold 10 frames, so the call is refused, while zero frames succeed.
    EXPECT_FALSE (g.process (ch, 1, 10, nullptr, 0, trace.data(), 5));
    EXPECT_TRUE (g.process (ch, 1, 0, nullptr, 0, nullptr, 0));
    for (const double ms : { -1.0, 251.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_FALSE (GlueCompressor {}.prepare (rate, 512, 2, ms)) << ms;
    EXPECT_FALSE (GlueCompressor {}.prepare (0.0, 512, 2, 1.0));
    EXPECT_FALSE (GlueCompressor {}.prepare (rate, 512, 17, 1.0));
}

TEST (GlueDetector, TheLawSwitchSquaresAndTakesTheRoot)
{
    GlueDetector d;
    d.envelope = 0.25f;
    // Mode 1 keeps the envelope squared and mode 0 as a level, so the change takes the root.
    // Setting the same mode again must do nothing, or the root would be taken twice.
    d.mode = 1;
    d.setMode (0);
    EXPECT_EQ (d.envelope, 0.5f);
    d.setMode (0);
    EXPECT_EQ (d.envelope, 0.5f);
    d.setMode (1);
    EXPECT_EQ (d.envelope, 0.25f);
    d.setMode (0);
    // The square of the largest float overflows to infinity and the root of -1 is NaN. In both
    // cases the envelope restarts from 0.
    d.envelope = std::numeric_limits<float>::max();
    d.setMode (1);
    EXPECT_EQ (d.envelope, 0.0f);
    d.envelope = -1.0f;
    d.setMode (0);
    EXPECT_EQ (d.envelope, 0.0f);
}
