/*
 * Exercises the stage that turns down frames whose peak lies above a ceiling, first through its
 * cutting step alone and then through whole blocks. process works in place on blocks of 64, cuts
 * at four times the sample rate and returns the signal 15 samples late. Three routes are compared:
 * a finite ceiling cuts and counts, a NaN ceiling goes through the oversampler and only tracks the
 * peak, and bypass is a plain delay.
 */
#include "core/engine/PeakCutStage.h"
#include "core/numeric/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double noCeiling = std::numeric_limits<double>::quiet_NaN();

PeakCutStage preparedStage (double ceilingDb, bool bypass = false)
{
    PeakCutStage s;
    EXPECT_TRUE (s.prepare (48000.0, 64, 2, 4, 16));
    s.setSettings (bypass, ceilingDb);
    return s;
}

std::vector<float> tone (int frames, double amplitude, double step, double phase)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (step * i + phase));
    return v;
}
} // namespace

TEST (PeakCutStage, PrepareRefusesWhatItCannotServe)
{
    PeakCutStage s;
    // Refused are 0 or 17 channels, an oversampling factor of 1 and an empty block; block stays 0
    // after a refusal.
    EXPECT_FALSE (s.prepare (48000.0, 64, 0, 4, 16));
    EXPECT_FALSE (s.prepare (48000.0, 64, 17, 4, 16));
    EXPECT_FALSE (s.prepare (48000.0, 64, 2, 1, 16));
    EXPECT_FALSE (s.prepare (48000.0, 0, 2, 4, 16));
    EXPECT_EQ (s.block, 0);
    ASSERT_TRUE (s.prepare (48000.0, 64, 2, 4, 16));
    EXPECT_EQ (s.latency, 15);
    EXPECT_EQ (s.delay.length, 17);
}

TEST (PeakCutStage, SettingsSwitchTheCutWithAFiniteCeiling)
{
    PeakCutStage s;
    s.setSettings (false, -1.0);
    EXPECT_EQ (s.cutOn, 1);
    EXPECT_EQ (s.ceiling, (float) portableExp10 (-1.0 / 20.0));
    // With bypass on and no ceiling, the stored ceiling is infinity, which no finite peak can
    // exceed.
    s.setSettings (true, noCeiling);
    EXPECT_EQ (s.cutOn, 0);
    EXPECT_EQ (s.bypass, 1);
    EXPECT_EQ (s.ceiling, std::numeric_limits<float>::infinity());
}

TEST (PeakCutStage, AFrameAboveTheCeilingIsScaledOnEveryChannel)
{
    PeakCutStage s = preparedStage (-1.05);
    float a[3] { 1.0f, 0.5f, -0.2f }, b[3] { -0.5f, 0.25f, 0.1f };
    float* up[] = { a, b };
    s.cutOversampled (up, 2, 3);
    // One gain per frame, taken from the largest magnitude across the channels, keeps their
    // balance: b[0] is scaled by 0.886 although 0.5 is under the ceiling.
    const float gain = s.ceiling / 1.0f;
    EXPECT_NEAR (gain, 0.886, 0.001);
    EXPECT_EQ (a[0], 1.0f * gain);
    EXPECT_EQ (b[0], -0.5f * gain);
    EXPECT_EQ (a[1], 0.5f);          // below the ceiling: untouched
    EXPECT_EQ (s.framesExamined, 3u);
    EXPECT_EQ (s.framesCut, 1u);
    EXPECT_EQ (s.highestPeak, 1.0f);
    EXPECT_NEAR (s.largestExcessDb, 1.05, 1e-12);
    // An excess of 1.05 dB in bins of 0.1 dB truncates to bin 10.
    EXPECT_EQ (s.excessHistogram[10], 1u);
}

TEST (PeakCutStage, ExcessBins)
{
    // 0.1 dB bins, truncated, the last one holding everything from 12.7 dB up.
    const struct { double ceilingDb; float peak; int bin; } cases[] {
        { 0.0, 1.0001f, 0 }, { -0.35, 1.0f, 3 }, { -12.75, 1.0f, 127 }, { -15.0, 1.0f, 127 }, { -60.0, 2.0f, 127 },
    };
    for (const auto& c : cases)
    {
        PeakCutStage s = preparedStage (c.ceilingDb);
        float a[1] { c.peak };
        float* up[] = { a };
        s.cutOversampled (up, 1, 1);
        EXPECT_EQ (s.excessHistogram[(size_t) c.bin], 1u) << c.ceilingDb;
    }
}

TEST (PeakCutStage, ANaNCeilingCutsNothingButTracksThePeak)
{
    PeakCutStage s = preparedStage (noCeiling);
    std::vector<float> left = tone (640, 1.5, 0.3, 0.0), right = tone (640, 1.2, 0.2, 1.0);
    // process overwrites its input, so the comparison below needs a copy.
    const std::vector<float> inLeft = left;
    for (int offset = 0; offset < 640; offset += 64)
    {
        float* ch[] = { left.data() + offset, right.data() + offset };
        s.process (ch, 2, 64);
    }
    EXPECT_GT (s.highestPeak, 1.4f);
    EXPECT_EQ (s.framesExamined, 0u);
    EXPECT_EQ (s.framesCut, 0u);
    // The oversampler round trip gives the input back, delayed by the latency.
    double worst = 0.0;
    // The first 100 samples are left out because the filters start from silence.
    for (int i = 100; i < 640; ++i)
        worst = std::max (worst, std::fabs ((double) left[(size_t) i] - inLeft[(size_t) (i - s.latency)]));
    EXPECT_LT (worst, 0.05);
}

TEST (PeakCutStage, CutsAnOversampledSineDownToTheCeiling)
{
    PeakCutStage s = preparedStage (-6.0);
    std::vector<float> left = tone (1280, 0.9, 0.05, 0.0), right = tone (1280, 0.9, 0.05, 0.0);
    for (int offset = 0; offset < 1280; offset += 64)
    {
        float* ch[] = { left.data() + offset, right.data() + offset };
        s.process (ch, 2, 64);
    }
    EXPECT_EQ (s.framesExamined, 1280u * 4u);
    EXPECT_GT (s.framesCut, 1000u);
    // A peak of 0.9 is about -0.92 dB, so it stands some 5.08 dB over the ceiling of -6 dB.
    EXPECT_NEAR (s.largestExcessDb, 20.0 * std::log10 (0.9) + 6.0, 0.1);
    float peak = 0.0f;
    for (int i = 400; i < 1280; ++i)
        peak = std::max (peak, std::fabs (left[(size_t) i]));
    // The ceiling, about 0.501, holds at the oversampled rate; 0.55 leaves room for what the
    // filter back down adds.
    EXPECT_LT (peak, 0.55f);
}

TEST (PeakCutStage, BypassGivesTheDelayedInputAndKeepsTheStatistics)
{
    PeakCutStage s = preparedStage (-6.0, true);
    const std::vector<float> in = tone (256, 0.9, 0.1, 0.0);
    std::vector<float> left = in, right = in;
    for (int offset = 0; offset < 256; offset += 64)
    {
        float* ch[] = { left.data() + offset, right.data() + offset };
        s.process (ch, 2, 64);
    }
    // Exact equality is asked for because bypass delays the samples without filtering them; the
    // first 15 are the delay's zeros.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (left[(size_t) i], i < s.latency ? 0.0f : in[(size_t) (i - s.latency)]) << i;
    EXPECT_EQ (s.framesExamined, 0u);
    EXPECT_EQ (s.highestPeak, 0.0f);
    // Bypass left the figures at zero, so they are set by hand to show that reset clears them.
    s.highestPeak = 2.0f;
    s.framesCut = 4;
    s.excessHistogram[3] = 1;
    s.reset();
    EXPECT_EQ (s.highestPeak, 0.0f);
    EXPECT_EQ (s.framesCut, 0u);
    EXPECT_EQ (s.excessHistogram[3], 0u);
    EXPECT_EQ (s.delay.writePosition, 0);
}
