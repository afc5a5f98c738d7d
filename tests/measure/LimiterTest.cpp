/*
 * Runs generated audio through PeakLimiter and checks level, latency, release, statistics,
 * refusals and buffer sizes against known figures. Processing happens in place, so a helper cuts
 * two channel buffers into blocks, hands them over one after another and leaves the result in the
 * same vectors. The tests then compare those vectors with the input or measure them with a
 * separate true-peak meter. Ceiling and delayed audio carry over from call to call, so the order
 * of prepare, configure and process matters in each test.
 */
#include "core/measure/PeakLimiter.h"
#include "core/measure/TruePeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;

// The figures below rest on this layout: 1 ms is 48 frames at 48 kHz, and 4 phases of 64 taps make
// a 256-tap prototype. Changing a value here shifts the expected latencies, trace lengths and
// footprints.
LimiterLayout voiceLayout()
{
    LimiterLayout layout;
    layout.lookaheadMs = 1.0;
    layout.factor = 4;
    layout.tapsPerPhase = 64;
    layout.useCascade = 0;
    return layout;
}

// peakDb is the crest of the sine, not its RMS level: 2 dB gives an amplitude of about 1.26. The
// default 997 Hz shares no factor with 44100 or 48000, so the phase repeats only after a full
// second and samples fall close to the crest.
std::vector<float> sine (double rate, double seconds, double peakDb, double frequency = 997.0)
{
    std::vector<float> s (static_cast<size_t> (rate * seconds));
    const double a = std::pow (10.0, peakDb / 20.0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float> (a * std::sin (2.0 * pi * frequency * static_cast<double> (i) / rate));
    return s;
}

// Returns void because ASSERT_TRUE needs that; a failure leaves this helper but not the calling
// test. right must be at least as long as left, and block must be above zero or the loop would not
// advance.
void limit (PeakLimiter& limiter, std::vector<float>& left, std::vector<float>& right, int block)
{
    LimiterTraces none;
    for (size_t start = 0; start < left.size(); start += static_cast<size_t> (block))
    {
        // The last block is cut to what remains: 96000 frames in blocks of 512 end with one of
        // 256.
        const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (block), left.size() - start));
        float* ch[] = { left.data() + start, right.data() + start };
        ASSERT_TRUE (limiter.process (ch, 2, n, none));
    }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. from skips leading
// frames and must not exceed the length. A peak of zero would come back as minus infinity.
double truePeakDb (const std::vector<float>& l, const std::vector<float>& r, size_t from, double rate)
{
    TruePeakMeter meter;
    EXPECT_TRUE (meter.prepare (rate, 1024, 2));
    const float* ch[] = { l.data() + from, r.data() + from };
    EXPECT_TRUE (meter.process (ch, 2, static_cast<int> (l.size() - from)));
    return 20.0 * std::log10 (meter.truePeakMax());
}
} // namespace

// An independent truth: whatever the limiter does inside, its output's true peak, measured by
// the true-peak meter, sits at the ceiling.
TEST (PeakLimiter, LoudSineComesOutAtTheCeiling)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        PeakLimiter limiter;
        ASSERT_TRUE (limiter.prepare (rate, 512, 2, voiceLayout()));
        LimiterSettings s;
        s.ceilingDb = -1.0;
        limiter.configure (s);
        // The crest lies at +2 dB, so 3 dB of reduction is needed to reach the ceiling of -1 dB.
        auto left = sine (rate, 2.0, 2.0), right = left;
        limit (limiter, left, right, 512);
        // The whole output, from its first frame: the look-ahead lets no peak through.
        EXPECT_NEAR (truePeakDb (left, right, 0, rate), -1.0, 0.05) << rate;
    }
}

TEST (PeakLimiter, QuieterMaterialPassesWithUnityGain)
{
    PeakLimiter limiter;
    ASSERT_TRUE (limiter.prepare (48000.0, 256, 2, voiceLayout()));
    const auto input = sine (48000.0, 1.0, -6.0);
    auto left = input, right = input;
    limit (limiter, left, right, 256);
    const int latency = limiter.latency();
    // 48 frames of look-ahead plus 63 for the filters; at 44.1 kHz the same 63 come on top of 44,
    // giving 107.
    EXPECT_EQ (latency, 111);
    double worst = 0.0;
    // Output frame i + 111 belongs to input frame i. The first 1000 frames are left out, and the
    // condition keeps the shifted index inside the buffer.
    for (size_t i = 1000; i + static_cast<size_t> (latency) < input.size(); ++i)
        worst = std::max (worst, std::fabs (double (left[i + static_cast<size_t> (latency)]) - input[i]));
    EXPECT_LT (worst, 1e-3);
}

TEST (PeakLimiter, LookaheadAndLatencyFigures)
{
    EXPECT_EQ (lookaheadFrames (48000.0, 1.0, 960), 48);
    // 0.01 ms is 0.48 frames and is raised to 2; the next case, 50 ms, is 2400 frames and is held
    // at the cap of 960 given as the last argument.
    EXPECT_EQ (lookaheadFrames (48000.0, 0.01, 960), 2);
    EXPECT_EQ (lookaheadFrames (48000.0, 50.0, 960), 960);
    EXPECT_EQ (lookaheadFrames (44100.0, 1.0, 882), 44);

    PeakLimiter limiter;
    EXPECT_EQ (limiter.latency(), 0) << "not prepared";
    ASSERT_TRUE (limiter.prepare (44100.0, 512, 2, voiceLayout()));
    EXPECT_EQ (limiter.latency(), 107);

    auto cascade = voiceLayout();
    cascade.useCascade = 1;
    ASSERT_TRUE (limiter.prepare (44100.0, 512, 2, cascade));
    EXPECT_EQ (limiter.latency(), 44 + 131) << "look-ahead plus the cascade's round trip";
}

TEST (PeakLimiter, ReleaseCoefficients)
{
    PeakLimiter limiter;
    ASSERT_TRUE (limiter.prepare (48000.0, 512, 2, voiceLayout()));
    float c = 0.0f;
    double effective = 0.0;
    EXPECT_EQ (limiter.releaseCoefficient (100.0, c, effective), 48.0);
    // Release runs at the oversampled rate: 100 ms at 4 x 48000 is 19200 samples.
    EXPECT_EQ (c, static_cast<float> (std::exp (-1.0 / 19200.0)));
    EXPECT_NEAR (effective, 100.0, 0.5);
    limiter.releaseCoefficient (0.0, c, effective);
    EXPECT_EQ (c, static_cast<float> (std::exp (-1.0 / 32.0))) << "at least 8 oversampled samples per factor";
    limiter.releaseCoefficient (1e12, c, effective);
    // exp of so small a negative number rounds to 1 as a float, and with a factor of 1 a release
    // would never decay.
    EXPECT_EQ (c, std::nextafter (1.0f, 0.0f)) << "never 1";
}

TEST (PeakLimiter, PeakCutStatisticsAndHistogram)
{
    struct Case
    {
        double inputDb;
        int bin;
    };
    // With the ceiling at -1 dB and no headroom, the crests lie 13.5 dB and 0.04 dB above it,
    // which reach bins 127 and 0.
    for (const Case c : { Case { 12.5, 127 }, Case { -0.96, 0 } })
    {
        PeakLimiter limiter;
        ASSERT_TRUE (limiter.prepare (48000.0, 512, 2, voiceLayout()));
        LimiterSettings s;
        s.ceilingDb = -1.0;
        s.peakCut = true;
        s.cutHeadroomDb = 0.0;
        limiter.configure (s);
        auto left = sine (48000.0, 0.5, c.inputDb), right = left;
        limit (limiter, left, right, 512);
        const auto& st = limiter.statistics();
        EXPECT_GT (st.cutFrames, 0) << c.inputDb;
        EXPECT_EQ (st.cutFrames, st.cutFramesAgain);
        // Half a second is 24000 frames, times 4 for oversampling. The count is per frame, so the
        // second channel does not double it.
        EXPECT_EQ (st.examinedFrames, 48000 / 2 * 4);
        EXPECT_GT (st.cutHistogram[c.bin], 0) << c.inputDb;
        EXPECT_GE (st.longestRun, 1);
        std::int64_t total = 0;
        for (auto n : st.cutHistogram)
            total += n;
        EXPECT_EQ (total, st.cutFrames);
    }
}

TEST (PeakLimiter, CeilingRisesAtOnceAndGlidesDown)
{
    PeakLimiter limiter;
    ASSERT_TRUE (limiter.prepare (48000.0, 64, 2, voiceLayout()));
    LimiterSettings s;
    s.ceilingDb = 60.0;
    limiter.configure (s);
    LimiterTraces none;
    ASSERT_TRUE (limiter.process (nullptr, 0, 1, none));
    EXPECT_EQ (limiter.currentCeilingDb(), 60.0);

    s.ceilingDb = -1.0;
    limiter.configure (s);
    EXPECT_EQ (limiter.currentCeilingDb(), 60.0) << "lowering glides";
    ASSERT_TRUE (limiter.process (nullptr, 0, 1, none)) << "zero channels only advance the glide";
    // 384 oversampled samples are 2 ms, and one frame advances the glide by 4 of them, hence the
    // four factors. The 61 dB distance shrinks to about 60.37, so the ceiling reads about 59.37
    // dB.
    const double c = std::exp (-1.0 / 384.0);
    EXPECT_NEAR (limiter.currentCeilingDb(), -1.0 + 61.0 * c * c * c * c, 1e-9);

    s.ceilingDb = 60.0;
    limiter.configure (s);
    EXPECT_EQ (limiter.currentCeilingDb(), 60.0) << "raising is immediate";

    // A change of the channel count between two calls starts afresh, the ceiling included.
    s.ceilingDb = -5.0;
    limiter.configure (s);
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    limit (limiter, l, r, 64);
    // Still gliding after 64 frames, so the zero-channel calls before did not count as a change of
    // channel count; otherwise the ceiling would already be at -5 dB.
    EXPECT_GT (limiter.currentCeilingDb(), -5.0);
    float* one[] = { l.data() };
    ASSERT_TRUE (limiter.process (one, 1, 64, none));
    EXPECT_EQ (limiter.currentCeilingDb(), -5.0);
}

TEST (PeakLimiter, NonFiniteAudioBecomesSilenceAndHugeIsHeld)
{
    PeakLimiter limiter;
    ASSERT_TRUE (limiter.prepare (48000.0, 64, 1, voiceLayout()));
    std::vector<float> x (64, 0.0f);
    x[3] = std::numeric_limits<float>::quiet_NaN();
    x[4] = std::numeric_limits<float>::infinity();
    x[5] = 2e6f;
    float* ch[] = { x.data() };
    LimiterTraces none;
    ASSERT_TRUE (limiter.process (ch, 1, 64, none));
    for (float v : x)
        EXPECT_TRUE (std::isfinite (v));
    // The input held 2e6, so this bound shows that a huge finite sample is limited before it
    // enters the peak reading.
    EXPECT_LE (limiter.maximumPeak(), 1.1e6f);
}

TEST (PeakLimiter, RefusesWhatItCannotServe)
{
    PeakLimiter limiter;
    auto layout = voiceLayout();
    EXPECT_FALSE (limiter.prepare (0.0, 64, 2, layout));
    EXPECT_FALSE (limiter.prepare (48000.0, 0, 2, layout));
    EXPECT_FALSE (limiter.prepare (48000.0, 64, 17, layout));
    layout.factor = 32;
    EXPECT_FALSE (limiter.prepare (48000.0, 64, 2, layout));
    layout = voiceLayout();
    layout.tapsPerPhase = 3;
    EXPECT_FALSE (limiter.prepare (48000.0, 64, 2, layout));

    ASSERT_TRUE (limiter.prepare (48000.0, 64, 2, voiceLayout()));
    std::vector<float> x (64, 0.1f), traceBuffer (10);
    float* ch[] = { x.data(), x.data() };
    LimiterTraces shortTraces;
    shortTraces.gain = traceBuffer.data();
    // Traces hold one value per oversampled sample, so 64 frames at factor 4 need 256 entries.
    shortTraces.capacity = 10;
    EXPECT_FALSE (limiter.process (ch, 2, 64, shortTraces)) << "traces too short";
    LimiterTraces none;
    // ch has only two entries, so the refusal has to come before a third pointer is read.
    EXPECT_FALSE (limiter.process (ch, 3, 64, none));
    EXPECT_FALSE (limiter.process (ch, 2, -1, none));
    EXPECT_EQ (x[0], 0.1f) << "nothing touched";
}

TEST (PeakLimiter, TracesAndFootprints)
{
    PeakLimiter limiter;
    ASSERT_TRUE (limiter.prepare (48000.0, 128, 2, voiceLayout()));
    auto left = sine (48000.0, 128.0 / 48000.0, 3.0), right = left;
    std::vector<float> gain (512), peak (512), cut (512);
    // 512 is the capacity shared by the three buffers, exactly 128 frames times 4.
    LimiterTraces traces { gain.data(), peak.data(), 512, cut.data() };
    float* ch[] = { left.data(), right.data() };
    ASSERT_TRUE (limiter.process (ch, 2, 128, traces));
    // Gain is traced in dB but the peak is linear: +3 dB is an amplitude of about 1.41, hence the
    // bound of 1.3 below.
    EXPECT_LT (*std::min_element (gain.begin(), gain.end()), -3.0f);
    EXPECT_GT (*std::max_element (peak.begin(), peak.end()), 1.3f);

    LimiterFootprint f;
    ASSERT_TRUE (limiterFootprint (false, 48000.0, 4, 2, 64, f));
    EXPECT_EQ (f.prototypeFloats, 256);
    EXPECT_EQ (f.tableFloats, 256);
    // The upsampling history grows with the 64 taps of one phase, the downsampling history with
    // all 256 taps.
    EXPECT_EQ (f.upHistoryFloats, 2 * 64 * 2);
    EXPECT_EQ (f.downHistoryFloats, 2 * 256 * 2);
    EXPECT_FALSE (f.isCascade);
    LimiterSizes sizes;
    ASSERT_TRUE (limiterFootprintForChain (48000.0, 256, 2, voiceLayout(), sizes));
    EXPECT_EQ (sizes.oversampledBlock, 1024);
    // Sized for the 960-frame look-ahead cap, 20 ms at 48 kHz, not for the 48 frames this layout
    // asks for.
    EXPECT_EQ (sizes.delayCapacity, 4 * 960);
    EXPECT_EQ (sizes.peakWindow, 4 * 960 + 1);
    EXPECT_EQ (sizes.slowWindow, 4 * 3360);
    EXPECT_EQ (sizes.releaseWindow, 4 * 960);
}
