/*
 * Feeds made-up float blocks to three meters and compares their readings with values that can be
 * worked out by hand. A meter is first prepared for a rate or a channel count, then given blocks
 * through process(), then read. The true-peak maximum is read after updateMax(), which brings in
 * what the last block left in the filter, while the sample peak can be read without it. Several
 * tests split or shorten the blocks, since the state a meter carries from one block to the next is
 * where its readings could go wrong.
 */
#include "core/measure/ClipCounter.h"
#include "core/measure/TruePeakMeter.h"
#include "core/measure/WaveTraceMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;

// For amplitudes, not powers: 0.5 gives -6.02 dB, and 0 gives minus infinity.
double toDb (double linear) { return 20.0 * std::log10 (linear); }

// A sine at a quarter of the rate, 45 degrees off: every sample sits at 0.7071 A, while the
// waveform between the samples reaches A.
std::vector<float> quarterRateSine (double amplitude, int frames)
{
    std::vector<float> s (static_cast<size_t> (frames));
    for (int n = 0; n < frames; ++n)
        s[static_cast<size_t> (n)] = static_cast<float> (amplitude * std::sin (pi * 0.5 * n + pi / 4.0));
    return s;
}
// A tone of the given amplitude, samples per period and phase at the first sample, one second at
// 48 kHz, faded in and out over 2000 samples so that no edge rings over its crest.
std::vector<float> fadedSine (double amplitude, double cycle, double phase)
{
    std::vector<float> s (48000);
    for (size_t n = 0; n < s.size(); ++n)
    {
        // Distance to the nearer end over 2000, capped at 1: sample 0 gives 0, sample 1000 gives
        // 0.5, and from sample 2000 on it is 1. The subtraction cannot wrap, since n stays below
        // the size.
        const double edge = std::min (1.0, static_cast<double> (std::min (n, s.size() - 1 - n)) / 2000.0);
        // Raised cosine: 0, 0.5 and 1 map to themselves, and the slope is zero at both ends, so
        // the fade adds no corner of its own.
        const double fade = 0.5 - 0.5 * std::cos (pi * edge);
        s[n] = static_cast<float> (amplitude * fade * std::sin (2.0 * pi * static_cast<double> (n) / cycle + phase));
    }
    return s;
}
} // namespace

TEST (TruePeak, QuarterRateSineAt45Degrees)
{
    for (double rate : { 44100.0, 48000.0 })
        for (double amplitude : { 0.5, 0.25 })
        {
            const auto s = quarterRateSine (amplitude, static_cast<int> (rate));
            TruePeakMeter meter;
            ASSERT_TRUE (meter.prepare (rate, 4096, 2));
            const float* ch[] = { s.data(), s.data() };
            // One call with a whole second, although the meter was prepared for 4096 frames: a
            // longer block has to be taken too.
            ASSERT_TRUE (meter.process (ch, 2, static_cast<int> (s.size())));
            meter.updateMax();
            EXPECT_NEAR (meter.samplePeakMax(), 0.70710678 * amplitude, 1e-6);
            // The samples lie 3.01 dB under the crest, so a meter that looked at samples alone
            // would miss this by far more than 0.2 dB.
            EXPECT_NEAR (toDb (meter.truePeakMax()), toDb (amplitude), 0.2) << rate;
        }
}

// EBU Tech 3341's kind of true-peak case: sines at 1/4, 1/6 and 1/8 of 48 kHz whose samples sit
// half a step off their crests (45, 30 and 22.5 degrees), at -6.0 dBTP, and the quarter-rate one
// at +3.0 dBTP, all read within the +0.2 and -0.4 dB it allows. Both grids pass.
TEST (TruePeak, Tech3341TruePeakCases)
{
    struct Case
    {
        double cycle;     ///< samples per period
        double phase;     ///< radians at the first sample
        double dbtp;
    };
    // Each phase is pi/2 - pi/cycle, which puts the crest midway between two samples: for 6
    // samples a period, 90 - 30 = 60 degrees, or pi/3. In the last case the crest reaches 1.41
    // while the samples stay just under 1.0.
    const Case cases[] = { { 4.0, pi / 4.0, -6.0 }, { 6.0, pi / 3.0, -6.0 },
                           { 8.0, 3.0 * pi / 8.0, -6.0 }, { 4.0, pi / 4.0, 3.0 } };
    for (const auto grid : { TruePeakMeter::Grid::bs1770, TruePeakMeter::Grid::ceiling })
        for (const Case& c : cases)
        {
            const auto s = fadedSine (std::pow (10.0, c.dbtp / 20.0), c.cycle, c.phase);
            TruePeakMeter meter;
            ASSERT_TRUE (meter.prepare (48000.0, 4096, 2, TruePeakMeter::Readings::maximumOnly, grid));
            const float* ch[] = { s.data(), s.data() };
            ASSERT_TRUE (meter.process (ch, 2, static_cast<int> (s.size())));
            meter.updateMax();
            const double read = toDb (meter.truePeakMax());
            // Two checks because the tolerance is lopsided: a tone at -6.0 may read from -6.4 to
            // -5.8.
            EXPECT_LE (read, c.dbtp + 0.2) << c.cycle << ", " << meter.oversampling() << "x";
            EXPECT_GE (read, c.dbtp - 0.4) << c.cycle << ", " << meter.oversampling() << "x";
        }
}

// A sine at 5/12 of the rate (18.4 kHz at 44.1 kHz, 20 kHz at 48 kHz), 15 degrees off: no sample
// comes nearer a crest than 0.3 dB under it, while both grids have points on the crests. A kernel that cut
// short of the top band, at 0.9 of Nyquist, read it at the samples' level.
TEST (TruePeak, ATopBandSineIsReadAtItsCrestOnBothGrids)
{
    for (const auto grid : { TruePeakMeter::Grid::bs1770, TruePeakMeter::Grid::ceiling })
        for (double rate : { 44100.0, 48000.0 })
        {
            // 2.4 samples a period are 150 degrees a sample, starting at 105, so the closest
            // samples stay 15 degrees off a crest. The period is counted in samples, so the data
            // is the same at both rates and only the meter's setup changes.
            const auto s = fadedSine (0.5, 12.0 / 5.0, pi / 2.0 + pi / 12.0);
            TruePeakMeter meter;
            ASSERT_TRUE (meter.prepare (rate, 4096, 1, TruePeakMeter::Readings::everyBlock, grid));
            // The enumerator's value is itself the oversampling factor.
            EXPECT_EQ (meter.oversampling(), static_cast<int> (grid));
            const float* ch[] = { s.data() };
            ASSERT_TRUE (meter.process (ch, 1, static_cast<int> (s.size())));
            meter.updateMax();
            // cos 15° is 0.966, or -0.30 dB. This confirms that the samples miss the crest, so the
            // next check can only pass by interpolation.
            EXPECT_NEAR (toDb (meter.samplePeakMax() / 0.5), toDb (std::cos (pi / 12.0)), 1e-4);
            EXPECT_NEAR (toDb (meter.truePeakMax() / 0.5), 0.0, 0.05) << rate << ", " << meter.oversampling() << "x";
        }
}

TEST (TruePeak, OneCallAndFrameByFrameReadTheSame)
{
    const auto s = quarterRateSine (0.8, 3000);
    std::vector<float> other (s.size());
    for (size_t i = 0; i < s.size(); ++i)
        other[i] = static_cast<float> (0.3 * std::sin (0.01 * static_cast<double> (i)));

    TruePeakMeter whole, framewise;
    ASSERT_TRUE (whole.prepare (48000.0, 4096, 2));
    // Prepared for blocks of one frame, this meter has to carry its filter state across 3000
    // calls. The results are compared exactly, so block size may not change even the rounding.
    ASSERT_TRUE (framewise.prepare (48000.0, 1, 2));
    const float* ch[] = { s.data(), other.data() };
    ASSERT_TRUE (whole.process (ch, 2, static_cast<int> (s.size())));
    for (size_t i = 0; i < s.size(); ++i)
    {
        const float* one[] = { s.data() + i, other.data() + i };
        ASSERT_TRUE (framewise.process (one, 2, 1));
    }
    whole.updateMax();
    framewise.updateMax();
    EXPECT_EQ (whole.truePeakMax(), framewise.truePeakMax());
    EXPECT_EQ (whole.samplePeakMax(), framewise.samplePeakMax());
}

TEST (TruePeak, SingleSampleAndTailFlush)
{
    std::vector<float> block (100, 0.0f);
    // The only nonzero sample is the last one, so the filter has not yet put out its response when
    // process() returns. The sample peak is there at once; the true peak has to find 0.5 in the
    // tail.
    block[99] = 0.5f;
    TruePeakMeter meter;
    ASSERT_TRUE (meter.prepare (44100.0, 100, 1));
    const float* ch[] = { block.data() };
    ASSERT_TRUE (meter.process (ch, 1, 100));
    EXPECT_EQ (meter.samplePeakMax(), 0.5);
    meter.updateMax();
    EXPECT_GE (meter.truePeakMax(), 0.5);

    // Clears the readings but keeps the setup, so the meter can go on without another prepare().
    meter.reset();
    EXPECT_EQ (meter.truePeakMax(), 0.0);
    EXPECT_TRUE (meter.isPrepared());
}

TEST (TruePeak, DroppedChannelsAreFlushedIntoTheBlock)
{
    std::vector<float> quiet (64, 0.0f), loud (64, 0.0f);
    loud[63] = 0.9f;
    TruePeakMeter meter;
    ASSERT_TRUE (meter.prepare (48000.0, 64, 2));
    const float* both[] = { quiet.data(), loud.data() };
    ASSERT_TRUE (meter.process (both, 2, 64));
    // The second block has one channel, and it is silent, so whatever peak it reports must come
    // from the channel that was dropped.
    const float* first[] = { quiet.data() };
    ASSERT_TRUE (meter.process (first, 1, 64));
    // The second channel's last sample still sat in its filter: the flush finds it.
    EXPECT_GT (meter.lastBlockPeak(), 0.5);
}

TEST (TruePeak, RefusesBadSetupsAndBlocks)
{
    TruePeakMeter meter;
    std::vector<float> s (8, 0.1f);
    // Two entries, the second null. The call with three channels must therefore be refused on its
    // count, before a third pointer is read.
    const float* ch[] = { s.data(), nullptr };
    EXPECT_FALSE (meter.process (ch, 1, 8)) << "not prepared";
    EXPECT_FALSE (meter.prepare (0.0, 1, 1));
    EXPECT_FALSE (meter.prepare (std::numeric_limits<double>::infinity(), 1, 1));
    EXPECT_FALSE (meter.prepare (48000.0, 0, 1));
    EXPECT_FALSE (meter.prepare (48000.0, 1, 0));
    // One channel above the limit of 16.
    EXPECT_FALSE (meter.prepare (48000.0, 1, 17));
    ASSERT_TRUE (meter.prepare (48000.0, 8, 2));
    EXPECT_FALSE (meter.process (ch, 3, 8));
    EXPECT_FALSE (meter.process (ch, 2, 8)) << "null pointer";
    EXPECT_FALSE (meter.process (ch, -1, 8));
    EXPECT_FALSE (meter.process (ch, 1, -1));
    // An empty block is accepted and changes nothing.
    EXPECT_TRUE (meter.process (ch, 1, 0));
    // The refused blocks held samples of 0.1, and none of them may have reached the reading.
    EXPECT_EQ (meter.samplePeakMax(), 0.0);
}

TEST (TruePeak, PassesOverNaN)
{
    std::vector<float> s = { 0.25f, std::numeric_limits<float>::quiet_NaN(), -0.5f, 0.0f };
    TruePeakMeter meter;
    ASSERT_TRUE (meter.prepare (48000.0, 4, 1));
    const float* ch[] = { s.data() };
    ASSERT_TRUE (meter.process (ch, 1, 4));
    // The largest magnitude, -0.5, comes after the NaN. A maximum that took in the NaN, or stopped
    // there, would not read 0.5.
    EXPECT_EQ (meter.samplePeakMax(), 0.5);
}

TEST (ClipCounter, CountsRunsOfThreeAcrossBlocks)
{
    struct Case
    {
        const char* name;
        // Each inner vector goes to process() as a block of its own.
        std::vector<std::vector<float>> blocks;
        int runs;
    };
    // A NaN neither breaks a run nor restarts it. Of the other cases, 32767/32768 (0.99997) counts
    // as clipped and 0.99996 does not, both signs count alike, and a run of four is still one run.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "two runs", { { 1, 1, 1, 1, 0.5f, 1, 1, 1 } }, 2 },
        { "run across a block edge", { { 0.2f, 1, 1 }, { 1, 0.1f } }, 1 },
        { "16-bit extremes", { { 32767.0f / 32768.0f, -1.0f, 32767.0f / 32768.0f } }, 1 },
        { "just below full scale", { { 0.99996f, 0.99996f, 0.99996f, 0.99996f } }, 0 },
        { "NaN extends a run", { { 1, nan, -1 } }, 1 },
        { "two only", { { 1, 1, 0 } }, 0 },
    };
    for (const auto& c : cases)
    {
        ClipCounter counter;
        counter.prepare (1);
        for (const auto& b : c.blocks)
        {
            const float* ch[] = { b.data() };
            counter.process (ch, static_cast<int> (b.size()));
        }
        EXPECT_EQ (counter.count(), c.runs) << c.name;
    }
}

TEST (ClipCounter, EachChannelCountsItsOwnRuns)
{
    std::vector<float> a = { 1, 1, 0, 0 }, b = { 0, 1, 1, 1 };
    ClipCounter counter;
    counter.prepare (2);
    const float* ch[] = { a.data(), b.data() };
    counter.process (ch, 4);
    // The first channel stops at two clipped samples and the second reaches three, so the sum over
    // both is 1.
    EXPECT_EQ (counter.count(), 1);
}

TEST (WaveTrace, ColumnsOfTenMilliseconds)
{
    // 48240 frames are 100 columns of 480 and a remainder of 240, which gets a column of its own.
    for (auto [frames, columns, lastFrames] : { std::tuple { 48000, 100, 480 }, std::tuple { 48240, 101, 240 } })
    {
        std::vector<float> l (static_cast<size_t> (frames), 0.25f), r (static_cast<size_t> (frames), -0.5f);
        WaveTraceMeter meter;
        ASSERT_TRUE (meter.prepare (48000.0, 2, frames));
        EXPECT_EQ (meter.stepFrames(), 480);
        const float* ch[] = { l.data(), r.data() };
        for (int start = 0; start < frames; start += 4800)
        {
            const float* block[] = { ch[0] + start, ch[1] + start };
            meter.process (block, std::min (4800, frames - start));
        }
        const auto points = meter.points();
        ASSERT_EQ (points.size(), static_cast<size_t> (columns));
        // The peak is the larger channel magnitude, 0.5, while envelope and RMS come from the mid,
        // (0.25 - 0.5) / 2. The short column has to average over its own 240 frames; dividing by
        // 480 would give an RMS of 0.088.
        EXPECT_FLOAT_EQ (points.back().peak, 0.5f);
        EXPECT_FLOAT_EQ (points.back().envelope, 0.125f) << "mid of 0.25 and -0.5";
        EXPECT_FLOAT_EQ (points.back().rms, 0.125f);
        // points() hands the columns over, so a second call finds none.
        EXPECT_TRUE (meter.points().empty()) << lastFrames;
    }
}

TEST (WaveTrace, MonoPeakIsTheLeftChannelAndMidIsItself)
{
    // 441 frames at 44.1 kHz fill exactly one column. The two spikes are ten frames apart, too far
    // to share a group of 6.
    std::vector<float> l (441, 0.0f);
    l[10] = -0.75f;
    l[20] = 0.5f;
    WaveTraceMeter meter;
    ASSERT_TRUE (meter.prepare (44100.0, 1, 441));
    const float* ch[] = { l.data() };
    meter.process (ch, 441);
    const auto points = meter.points();
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points[0].peak, 0.75f);
    // Groups of 6 frames: the spike is averaged with five zeros.
    EXPECT_FLOAT_EQ (points[0].envelope, 0.125f);
    // The squares of both spikes, 0.5625 and 0.25, averaged over all 441 frames.
    EXPECT_FLOAT_EQ (points[0].rms, std::sqrt ((0.5625f + 0.25f) / 441.0f));
}

TEST (WaveTrace, EnvelopeAt8000HzIsThePeakOfMid)
{
    std::vector<float> l (80, 0.1f), r (80, 0.1f);
    l[40] = 0.9f;
    r[40] = 0.3f;
    WaveTraceMeter meter;
    // The last argument, elsewhere the number of frames to come, is 0 here, and the column is
    // still delivered.
    ASSERT_TRUE (meter.prepare (8000.0, 2, 0));
    const float* ch[] = { l.data(), r.data() };
    meter.process (ch, 80);
    const auto points = meter.points();
    ASSERT_EQ (points.size(), 1u);
    // The mid at frame 40 is (0.9 + 0.3) / 2 = 0.6 and appears in full, so no averaging over
    // neighbours takes place at this rate. The peak still follows the louder channel.
    EXPECT_FLOAT_EQ (points[0].envelope, 0.6f);
    EXPECT_FLOAT_EQ (points[0].peak, 0.9f);
}

TEST (WaveTrace, RefusesRatesOutsideItsLimits)
{
    WaveTraceMeter meter;
    // One hertz beyond either limit is refused, while 768000 itself is accepted below.
    EXPECT_FALSE (meter.prepare (7999.0, 2, 0));
    EXPECT_FALSE (meter.prepare (768001.0, 2, 0));
    EXPECT_FALSE (meter.prepare (std::nan (""), 2, 0));
    EXPECT_FALSE (meter.prepare (48000.0, 0, 0));
    EXPECT_TRUE (meter.prepare (768000.0, 6, 0));
}
