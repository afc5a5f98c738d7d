/*
 * Checks WaveShaper from its preparation to its sound: refused sizes and calls, latency, settings
 * that apply at once or glide, and output that stays finite and free of clicks. The tests build
 * settings with settingsOf, push planar sines through run in blocks, and then compare samples or
 * read the stage's public state. Order matters throughout: prepare comes first, settings made
 * before the first processed block apply at once, and later changes of level glide in segments of
 * 64 frames. Several tests compare floats exactly, so two paths must do the same arithmetic and
 * not merely come close.
 */
#include "core/engine/WaveShaper.h"
#include "core/numeric/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.14159265358979323846;

// driveDb lands in liftDb and makeupExponent in autoComp. The bias keeps the block's own default,
// so tests that need one set it on the returned block.
SaturationBlock settingsOf (int curve, float driveDb = 6.0f, float mix = 1.0f, float outputDb = 0.0f, float makeupExponent = 0.5f)
{
    SaturationBlock s;
    s.curve = curve;
    s.liftDb = driveDb;
    s.mix = mix;
    s.outputGainDb = outputDb;
    s.autoComp = makeupExponent;
    return s;
}

std::vector<float> sine (int frames, double rate, double hz, double amplitude)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * hz * i / rate));
    return v;
}

/** Runs planar channels through the shaper in blocks of `block` frames. */
void run (WaveShaper& s, std::vector<std::vector<float>>& channels, int block)
{
    // The first channel sets the length for all, so there must be at least one channel, none
    // shorter than the first, and no more than the 16 that ch holds.
    const int frames = (int) channels[0].size();
    for (int offset = 0; offset < frames; offset += block)
    {
        float* ch[16] {};
        for (size_t c = 0; c < channels.size(); ++c)
            ch[c] = channels[c].data() + offset;
        // The last block may be short: 1000 frames in blocks of 64 end with one of 40. A failed
        // assertion leaves only this helper, and the calling test carries on.
        ASSERT_TRUE (s.process (ch, (int) channels.size(), std::min (block, frames - offset)));
    }
}

// Measures from index `from` to the end, which lets a caller skip the stage's settling. `from`
// must be below the size, or the division is by zero.
double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}
} // namespace

TEST (WaveShaper, PrepareSizesTheStage)
{
    WaveShaper s;
    EXPECT_FALSE (s.prepare (48000.0, 0, 2, 4, 16, 0));
    EXPECT_FALSE (s.prepare (48000.0, 64, 17, 4, 16, 0));
    EXPECT_EQ (s.prepared, 0);
    ASSERT_TRUE (s.prepare (48000.0, 64, 2, 4, 16, 0));
    EXPECT_EQ (s.prepared, 1);
    EXPECT_EQ (s.immediate, 1);
    EXPECT_EQ (s.segments, 23);          // 22.5 segments of 64 frames in 30 ms round to 23
    EXPECT_EQ (s.latency(), 15);
    // The dry path is delayed by exactly the wet path's latency; otherwise a partial mix would add
    // two copies shifted in time.
    EXPECT_EQ (s.dryDelays[1].delay, 15);
    // Preparing the same object again must replace the earlier sizes, here bringing the latency
    // from 15 down to 0.
    ASSERT_TRUE (s.prepare (48000.0, 64, 2, 1, 16, 0));
    EXPECT_EQ (s.latency(), 0);
    ASSERT_TRUE (s.prepare (48000.0, 64, 2, 4, 16, 1));
    EXPECT_EQ (s.latency(), s.oversampler.cascade->plan.latencyFrames);
    EXPECT_EQ (s.dryDelays[0].delay, s.latency());
}

TEST (WaveShaper, ProcessRefusals)
{
    WaveShaper s;
    float x[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    float* ch[] = { x, x, x };
    EXPECT_FALSE (s.process (ch, 1, 4));    // not prepared
    ASSERT_TRUE (s.prepare (48000.0, 64, 2, 2, 16, 0));
    EXPECT_FALSE (s.process (ch, 3, 4));
    EXPECT_FALSE (s.process (ch, -1, 4));
    EXPECT_FALSE (s.process (ch, 1, -4));
    // A refused call leaves the caller's samples untouched.
    EXPECT_EQ (x[0], 0.5f);
    // Zero frames are accepted but count as no processing: immediate stays 1, so the next settings
    // would still apply without a glide.
    EXPECT_TRUE (s.process (ch, 1, 0));
    EXPECT_EQ (s.immediate, 1);
}

TEST (WaveShaper, Mix0GivesTheDelayedInputTimesTheOutputGain)
{
    for (int curve : { 0, 3, 6, 7 })
    {
        WaveShaper s;
        ASSERT_TRUE (s.prepare (48000.0, 64, 2, 4, 16, 0));
        s.setSettings (settingsOf (curve, 9.0f, 0.0f, -3.0f));
        const std::vector<float> in = sine (1000, 48000.0, 440.0, 0.9);
        std::vector<std::vector<float>> ch { in, in };
        run (s, ch, 64);
        const int d = s.latency();
        for (int i = 0; i < 1000; ++i)
        {
            // The first d frames come from the empty delay line. With a latency of 15, frame 15
            // holds in[0] times the gain. The comparison is exact, so the shaped path may not leak
            // in at mix 0.
            const float expected = (i < d ? 0.0f : in[(size_t) (i - d)]) * s.outputGain;
            ASSERT_EQ (ch[0][(size_t) i], expected) << "curve " << curve << " frame " << i;
        }
    }
}

TEST (WaveShaper, NaNInputComesOutAsSilenceWithFiniteStates)
{
    // Curve 8 lies one past the 0 to 7 that the other loops cover, so an unknown curve number has
    // to keep this promise too.
    for (int curve = 0; curve <= 8; ++curve)
    {
        WaveShaper s;
        ASSERT_TRUE (s.prepare (48000.0, 64, 2, 2, 16, 0));
        s.setSettings (settingsOf (curve));
        std::vector<std::vector<float>> ch { std::vector<float> (256, std::numeric_limits<float>::quiet_NaN()),
                                             std::vector<float> (256, -std::numeric_limits<float>::infinity()) };
        run (s, ch, 64);
        for (const auto& c : ch)
            for (float v : c)
                ASSERT_EQ (v, 0.0f) << "curve " << curve;
        for (int c = 0; c < 2; ++c)
        {
            // A NaN that got into a recursive filter's memory would stay there and spoil all later
            // audio, so the states are checked as well as the output. Each channel owns two
            // neighbouring filter states.
            EXPECT_TRUE (std::isfinite (s.dcLastInput[c]) && std::isfinite (s.dcLastOutput[c]));
            EXPECT_TRUE (std::isfinite (s.filterStates[2 * c]) && std::isfinite (s.filterStates[2 * c + 1]));
        }
    }
}

TEST (WaveShaper, ADriveChangeGlidesOver23SegmentsWhileACurveChangeIsImmediate)
{
    WaveShaper s;
    ASSERT_TRUE (s.prepare (48000.0, 64, 1, 2, 16, 0));
    s.setSettings (settingsOf (0, 3.0f));
    std::vector<std::vector<float>> ch { sine (64, 48000.0, 440.0, 0.5) };
    // The first processed block clears immediate. Without it the change to 9 dB below would apply
    // at once and there would be no glide to watch.
    run (s, ch, 64);
    EXPECT_EQ (s.immediate, 0);

    s.setSettings (settingsOf (0, 9.0f));
    EXPECT_EQ (s.rampPending, 1);
    const float kBefore = s.curve.k;
    const float kAfter = WaveShaper::curveParams (0, { 9.0, 0.0, 0.5, 1.0, 0.0 }).curve.k;
    int activeSegments = 0;
    // 40 blocks of one segment each outlast the glide of 23, so the loop also sees it end.
    for (int block = 0; block < 40; ++block)
    {
        ch[0] = sine (64, 48000.0, 440.0, 0.5);
        run (s, ch, 64);
        if (s.rampActive != 0)
        {
            ++activeSegments;
            EXPECT_EQ (s.curve.k, kBefore);      // the static curve waits for the glide's end
            EXPECT_GT (s.segmentEnd[0], kBefore);
            EXPECT_LE (s.segmentEnd[0], kAfter);
        }
    }
    EXPECT_EQ (activeSegments, 23);
    EXPECT_EQ (s.curve.k, kAfter);

    // The drive stays at 9 dB and only the curve differs, so the new norm is worked out from the
    // same k.
    s.setSettings (settingsOf (1, 9.0f));
    EXPECT_EQ (s.rampPending, 0);
    EXPECT_EQ (s.curve.curve, 1);
    EXPECT_EQ (s.curve.norm, 1.0f / std::atan (kAfter));
}

TEST (WaveShaper, TimePassesWithoutChannels)
{
    WaveShaper s;
    ASSERT_TRUE (s.prepare (48000.0, 64, 1, 1, 16, 0));
    EXPECT_TRUE (s.process (nullptr, 0, 100));
    // 100 frames are one whole segment of 64 and 36 of the next.
    EXPECT_EQ (s.segmentPosition, 36);
    s.setSettings (settingsOf (0, 9.0f));
    // The 28 frames complete the open segment (36 + 28 = 64), and 30 whole ones follow, more than
    // the 23 a glide needs. Settings therefore arrive even while no channel is fed.
    EXPECT_TRUE (s.process (nullptr, 0, 28 + 64 * 30));
    EXPECT_EQ (s.segmentPosition, 0);
    EXPECT_EQ (s.rampActive, 0);
    EXPECT_EQ (s.curve.k, WaveShaper::curveParams (0, { 9.0, 0.0, 0.5, 1.0, 0.0 }).curve.k);
}

TEST (WaveShaper, TapeShapesAsPlainTanhWhenTheRateIsTooLowForItsEmphasis)
{
    const std::vector<float> in = sine (512, 8000.0, 300.0, 0.8);
    WaveShaper tape, tanh;
    ASSERT_TRUE (tape.prepare (8000.0, 64, 1, 1, 16, 0));
    ASSERT_TRUE (tanh.prepare (8000.0, 64, 1, 1, 16, 0));
    tape.setSettings (settingsOf (7, 6.0f));
    tanh.setSettings (settingsOf (0, 6.0f));
    EXPECT_EQ (tape.emphasisOn, 0);
    EXPECT_EQ (tape.lowSplitOn, 0);
    std::vector<std::vector<float>> a { in }, b { in };
    run (tape, a, 64);
    run (tanh, b, 64);
    // With emphasis and low split both off, curve 7 must give the very samples of curve 0.
    EXPECT_EQ (a, b);

    WaveShaper cd;
    ASSERT_TRUE (cd.prepare (44100.0, 64, 1, 1, 16, 0));
    cd.setSettings (settingsOf (7, 6.0f));
    EXPECT_EQ (cd.emphasisOn, 1);
    EXPECT_NE (cd.preEmphasis[0], 1.0f);
    // The de-emphasis is the exact inverse of the pre-emphasis: their b0 multiply to 1.
    EXPECT_NEAR (cd.preEmphasis[0] * cd.deEmphasis[0], 1.0f, 1e-6f);
}

TEST (WaveShaper, AsymWithItsDcBlockerGivesAZeroMeanOutput)
{
    WaveShaper s;
    ASSERT_TRUE (s.prepare (48000.0, 64, 1, 2, 16, 0));
    SaturationBlock settings = settingsOf (3, 9.0f);
    settings.bias = 0.5f;
    s.setSettings (settings);
    EXPECT_EQ (s.dcBlockOn, 1);
    const int frames = 96000;
    std::vector<std::vector<float>> ch { sine (frames, 48000.0, 100.0, 0.8) };

    // The curve alone is lopsided: its mean over a period is well away from 0.
    double shapedMean = 0.0;
    // 480 frames are one full period of 100 Hz at 48 kHz, so the sine itself averages 0 and what
    // remains comes from the biased curve.
    for (int i = 0; i < 480; ++i)
        shapedMean += WaveShaper::shapeSample (s.curve, ch[0][(size_t) i]) / 480.0;
    EXPECT_GT (std::fabs (shapedMean), 0.02);

    run (s, ch, 64);
    double mean = 0.0;
    // Only the last second is averaged: the first lets the DC blocker settle, and 48000 frames
    // hold 100 whole periods.
    for (int i = frames - 48000; i < frames; ++i)
        mean += ch[0][(size_t) i] / 48000.0;
    EXPECT_LT (std::fabs (mean), 1e-3);
}

TEST (WaveShaper, AChannelThatComesBackStartsFromSilence)
{
    WaveShaper s, fresh;
    ASSERT_TRUE (s.prepare (48000.0, 64, 2, 2, 16, 0));
    ASSERT_TRUE (fresh.prepare (48000.0, 64, 2, 2, 16, 0));
    for (WaveShaper* w : { &s, &fresh })
        w->setSettings (settingsOf (6, 12.0f));
    std::vector<std::vector<float>> two { sine (256, 48000.0, 30.0, 0.9), sine (256, 48000.0, 50.0, 0.9) };
    run (s, two, 64);
    // Channel 1 is left out for 128 frames while its filters and delays still hold the 50 Hz
    // signal.
    std::vector<std::vector<float>> one { sine (128, 48000.0, 30.0, 0.9) };
    run (s, one, 64);

    const std::vector<float> back = sine (128, 48000.0, 70.0, 0.7);
    std::vector<std::vector<float>> again { sine (128, 48000.0, 30.0, 0.9), back };
    run (s, again, 64);
    std::vector<std::vector<float>> reference { back };
    run (fresh, reference, 64);
    // The returning channel must match a shaper that has never run, sample for sample, so nothing
    // of its earlier signal may survive the gap.
    EXPECT_EQ (again[1], reference[0]);
}

TEST (WaveShaper, EachCurvesSlopeAtZeroIsItsSmallSignalGain)
{
    for (int curve = 0; curve <= 7; ++curve)
    {
        const WaveShaper::Values v = WaveShaper::curveParams (curve, { 6.0, 0.3, 0.5, 1.0, 0.0 });
        // The step is small enough for the curve to be nearly straight. Taking the difference
        // across both sides of 0 cancels the even part that a bias adds.
        const float h = 1e-3f;
        // "transformer" shapes its low band only; memoryless it is tanh normalised by 1 / k.
        const double slope = ((double) WaveShaper::shapeSample (v.curve, h) - WaveShaper::shapeSample (v.curve, -h)) / (2.0 * h);
        const double expected = curve == 6 ? (double) v.curve.norm * v.curve.k : v.curve.smallSignalGain();
        EXPECT_NEAR (slope / expected, 1.0, 2e-3) << "curve " << curve;
    }
}

TEST (WaveShaper, FullMakeupLeavesAQuietSineAtItsLevel)
{
    // With the makeup exponent 1 the stage takes back the curve's whole slope at 0, so a sine at
    // -60 dBFS leaves every curve at its level.
    const double rate = 48000.0;
    const std::vector<float> in = sine (48000, rate, 1000.0, 0.001);
    // Both levels are taken over the second half, 500 whole periods of 1 kHz, after the filters
    // have settled.
    const double level = rms (in, 24000);
    for (int curve = 0; curve <= 7; ++curve)
        for (float drive : { 0.0f, 6.0f, 12.0f })
        {
            WaveShaper s;
            ASSERT_TRUE (s.prepare (rate, 64, 1, 1, 16, 0));
            SaturationBlock settings = settingsOf (curve, drive, 1.0f, 0.0f, 1.0f);
            settings.bias = 0.3f;
            s.setSettings (settings);
            std::vector<std::vector<float>> ch { in };
            run (s, ch, 64);
            EXPECT_NEAR (20.0 * std::log10 (rms (ch[0], 24000) / level), 0.0, 0.05) << "curve " << curve << " drive " << drive;
        }
}

TEST (WaveShaper, ResetMakesTheNextSettingsImmediate)
{
    WaveShaper s;
    ASSERT_TRUE (s.prepare (48000.0, 64, 1, 2, 16, 0));
    std::vector<std::vector<float>> ch { sine (128, 48000.0, 440.0, 0.5) };
    run (s, ch, 64);
    s.setSettings (settingsOf (0, 9.0f));
    EXPECT_EQ (s.rampPending, 1);
    s.reset();
    EXPECT_EQ (s.immediate, 1);
    EXPECT_EQ (s.rampPending, 0);
    // The pending 9 dB is not lost: reset puts it straight into the static curve.
    EXPECT_EQ (s.curve.k, WaveShaper::curveParams (0, { 9.0, 0.0, 0.5, 1.0, 0.0 }).curve.k);
    EXPECT_EQ (s.dryDelays[0].writePosition, 0);
}

TEST (WaveShaper, HugeDrivesStayFinite)
{
    WaveShaper s;
    ASSERT_TRUE (s.prepare (48000.0, 64, 1, 1, 16, 0));
    s.setSettings (settingsOf (0, 1e30f, 1.0f, 1e30f));
    std::vector<std::vector<float>> ch { sine (256, 48000.0, 440.0, 0.5) };
    // Zero times an infinite gain is NaN, so a silent sample needs the drive and output gains to
    // be finite, not just the result to be limited.
    ch[0][0] = 0.0f;
    run (s, ch, 64);
    for (float v : ch[0])
        ASSERT_TRUE (std::isfinite (v));
}

TEST (WaveShaper, AfterAGlideTheStageRunsAsIfSetAtOnce)
{
    for (int curve : { 0, 1, 2, 5 })
    {
        WaveShaper glided, direct;
        ASSERT_TRUE (glided.prepare (48000.0, 64, 1, 1, 16, 0));
        ASSERT_TRUE (direct.prepare (48000.0, 64, 1, 1, 16, 0));
        glided.setSettings (settingsOf (curve, 3.0f, 0.8f));
        direct.setSettings (settingsOf (curve, 9.0f, 0.5f, -2.0f));
        std::vector<std::vector<float>> warm { sine (64, 48000.0, 440.0, 0.5) };
        // This block makes the settings that follow glide, while `direct` has its own applied at
        // once.
        run (glided, warm, 64);
        glided.setSettings (settingsOf (curve, 9.0f, 0.5f, -2.0f));

        // During the glide every step stays small: no click.
        std::vector<std::vector<float>> during { std::vector<float> (64 * 25, 0.7f) };
        run (glided, during, 64);
        for (size_t i = 1; i < during[0].size(); ++i)
            ASSERT_LT (std::fabs (during[0][i] - during[0][i - 1]), 0.01f) << "curve " << curve << " frame " << i;

        std::vector<std::vector<float>> a { sine (256, 48000.0, 440.0, 0.9) }, b = a;
        run (glided, a, 64);
        run (direct, b, 64);
        // Drive, mix and output gain must land exactly on their targets; a rounding remainder from
        // the ramp would show here.
        EXPECT_EQ (a, b) << "curve " << curve;
    }
}

TEST (WaveShaper, EveryCurveGlidesWithoutAClick)
{
    // A 100 Hz sine moves at most 0.0092 a frame; the glide adds no jump of its own on top.
    for (int curve = 0; curve <= 7; ++curve)
    {
        WaveShaper s;
        ASSERT_TRUE (s.prepare (48000.0, 64, 1, 2, 16, 0));
        SaturationBlock from = settingsOf (curve, 2.0f, 1.0f);
        from.bias = 0.1f;
        s.setSettings (from);
        std::vector<std::vector<float>> ch { sine (48000, 48000.0, 100.0, 0.7) };
        run (s, ch, 64);
        // Drive, mix, output gain, makeup and bias all move in one glide, so their ramps have to
        // fit together.
        SaturationBlock to = settingsOf (curve, 12.0f, 0.6f, -3.0f, 0.9f);
        to.bias = 0.4f;
        s.setSettings (to);
        ASSERT_EQ (s.rampPending, 1);
        // 48000 frames are 100 whole periods, so this sine continues the first one.
        std::vector<std::vector<float>> glide { sine (4096, 48000.0, 100.0, 0.7) };
        run (s, glide, 64);
        // 4096 frames are 64 segments, well past the 23 of the glide, so the step check below
        // covers the whole glide and its end.
        EXPECT_EQ (s.rampActive, 0);
        for (size_t i = 1; i < glide[0].size(); ++i)
            ASSERT_LT (std::fabs (glide[0][i] - glide[0][i - 1]), 0.02f) << "curve " << curve << " frame " << i;
    }
}
