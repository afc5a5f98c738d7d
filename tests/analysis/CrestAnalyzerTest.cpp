/*
 * Checks the CrestAnalyzer, which measures peak and mean square per window of source frames, and
 * its band split, which runs on the signal oversampled four times and stores peaks and energies
 * per hop. Blocks are accepted after a successful prepare; finish flushes the filters' delay and
 * closes the open hop, and reset opens the analyser again. Some tests drive multibandEnergy
 * directly to reach its settling, clean-up and row limits. The last large test splits the same
 * work over threads and demands the result of plain feeding, bit for bit.
 */
#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/analysis/MultibandSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel::session;

namespace
{
std::vector<float> sine (std::size_t frames, double hz, double rate, double amplitude)
{
    std::vector<float> v (frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = static_cast<float> (amplitude * std::sin (2.0 * 3.141592653589793 * hz * static_cast<double> (i) / rate));
    return v;
}

// A fixed pseudo-random signal, so two runs see the same samples.
std::vector<float> noise (std::size_t frames, std::uint32_t seed)
{
    std::vector<float> v (frames);
    for (auto& x : v)
    {
        // The recurrence relies on unsigned arithmetic wrapping at 32 bits. Dropping the low 8
        // bits leaves 24, which the division by 2^23 = 8388608 maps to the range from -1 to just
        // below 1, and the factor of 0.5 halves that.
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<double> (seed >> 8) / 8388608.0 - 1.0) * 0.5f;
    }
    return v;
}

// A null right channel turns the block into a mono one. Both channels start at the same frame, so
// a test can cut one signal into consecutive blocks.
bool feed (CrestAnalyzer& a, const std::vector<float>& left, const std::vector<float>* right, std::size_t start,
           std::size_t frames)
{
    const float* block[] = { left.data() + start, right != nullptr ? right->data() + start : nullptr };
    return a.feed (block, right != nullptr ? 2 : 1, static_cast<std::int64_t> (frames));
}

CrestSettings withHop (double hopMs)
{
    CrestSettings s;
    s.hopMs = hopMs;
    return s;
}

// Sections designed like the analyser's, for the band split's own tests.
MultibandSections designedSplit (double rate, int channels)
{
    MultibandSections m;
    const double edges[] = { 120.0, 2000.0, 6000.0 };
    // Each edge takes four consecutive sections, the low-pass pair and then the high-pass pair, so
    // edge e starts at 4 * e. The order has to match the one multibandEnergy expects. The caller
    // still has to set sectionFrames.
    for (int e = 0; e < 3; ++e)
    {
        LinkwitzRileyCrossover x;
        x.prepare (rate, channels);
        x.setFrequency (static_cast<float> (edges[e]));
        m.sections[4 * e] = x.low1;
        m.sections[4 * e + 1] = x.low2;
        m.sections[4 * e + 2] = x.high1;
        m.sections[4 * e + 3] = x.high2;
    }
    return m;
}

// Looks through the filter memories of one channel. A NaN counts as state, since it differs from
// zero, and negative zero does not.
bool anyState (const MultibandSections& m, int channel)
{
    for (const auto& s : m.sections)
        if (s.ic1eq[channel] != 0.0f || s.ic2eq[channel] != 0.0f)
            return true;
    return false;
}
} // namespace

TEST (CrestAnalyzer, SetUpGivesTheHopAndTheCapacity)
{
    CrestAnalyzer a;
    // Before prepare no hop exists, which -1 expresses, as 0 would name the first hop.
    EXPECT_EQ (a.lastHop, -1);
    EXPECT_EQ (a.split.sections[0].sampleRate, 44100.0);
    ASSERT_TRUE (a.prepare (48000.0, 2, 48000));
    EXPECT_EQ (a.prepared, 1);
    EXPECT_EQ (a.hopFrames, 4800);
    // One more than the number of whole hops: 48000 / 4800 is 10, which gives 11, so a last
    // partial hop has its place.
    EXPECT_EQ (a.hopCapacity, 11);
    EXPECT_EQ (a.channels, 2);
    EXPECT_EQ (a.lastHop, -1);
    // The floors are kept as powers: 1e-7 is -70 dB and 1e-4 is -40 dB, by 10 to the power of dB /
    // 10.
    EXPECT_NEAR (a.floorPower, 1e-7, 1e-20);
    EXPECT_NEAR (a.bandShareFloorPower, 1e-4, 1e-17);
    for (const auto& s : a.split.sections)
    {
        // The sections run at four times the source rate, whereas sectionFrames below stays in
        // source frames.
        EXPECT_EQ (s.sampleRate, 192000.0);
        EXPECT_EQ (s.channels, 2);
    }
    EXPECT_EQ (a.split.sectionFrames, 4800);
    EXPECT_EQ (a.split.rowCapacity, 11);
}

TEST (CrestAnalyzer, SetUpRefusesSettingsItCannotServe)
{
    struct Case
    {
        const char* name;
        double rate;
        std::int32_t channels;
        std::int64_t frames;
        CrestSettings settings;
    };
    CrestSettings equalEdges, tooHigh, shortHop, noBlock;
    equalEdges.bandEdgesHz = { 120.0, 120.0, 6000.0 };
    tooHigh.bandEdgesHz = { 120.0, 2000.0, 200000.0 };
    shortHop.hopMs = 5.0;
    noBlock.blockHops = 0;
    // Each case breaks one requirement and leaves the rest valid. The edge of 200000 Hz lies above
    // 0.49 * 4 * 48000 = 94080 Hz, and equal edges would leave a band without width.
    const Case cases[] = { { "equal edges", 48000.0, 2, 48000, equalEdges },
                           { "edge above 0.49 x 4 x rate", 48000.0, 2, 48000, tooHigh },
                           { "hop of 5 ms", 48000.0, 2, 48000, shortHop },
                           { "no hop per block", 48000.0, 2, 48000, noBlock },
                           { "17 channels", 48000.0, 17, 48000, {} },
                           { "7999 Hz", 7999.0, 1, 48000, {} },
                           { "negative frames", 48000.0, 1, -1, {} } };
    for (const Case& c : cases)
    {
        CrestAnalyzer a;
        a.requested = c.settings;
        EXPECT_FALSE (a.prepare (c.rate, c.channels, c.frames)) << c.name;
        // A refused prepare leaves the prepared flag at 0, and feed has to turn blocks away in
        // that state.
        EXPECT_EQ (a.prepared, 0) << c.name;
        const float* none[] = { nullptr };
        EXPECT_FALSE (a.feed (none, 0, 10)) << c.name;
    }
}

TEST (CrestAnalyzer, SilenceClosesWindowsOfNothing)
{
    CrestAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 2, 48000));
    const std::vector<float> zeros (48000, 0.0f);
    ASSERT_TRUE (feed (a, zeros, &zeros, 0, zeros.size()));
    // Ten windows of 4800 frames fill the second exactly, so they all close without a call to
    // finish. Silent windows are still stored, as zeros, and so keep their place in time.
    EXPECT_EQ (a.windowsClosed, 10);
    for (int w = 0; w < 10; ++w)
    {
        EXPECT_EQ (a.windowPeaks[static_cast<size_t> (w)], 0.0) << w;
        EXPECT_EQ (a.windowMeanSquares[static_cast<size_t> (w)], 0.0) << w;
    }
    EXPECT_EQ (a.nonFinite, 0u);
    EXPECT_EQ (a.firstNonFinite, -1);
    EXPECT_EQ (a.framesFed, 48000);
}

TEST (CrestAnalyzer, AFullScaleSineHasPeakOneMeanSquareHalfAndItsBandEnergy)
{
    CrestAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 1, 48000));
    const auto tone = sine (48000, 1000.0, 48000.0, 1.0);
    ASSERT_TRUE (feed (a, tone, nullptr, 0, tone.size()));
    ASSERT_EQ (a.windowsClosed, 10);
    for (int w = 0; w < 10; ++w)
    {
        // A quarter period of 1000 Hz at 48000 Hz is 12 samples, so a sample falls on the crest
        // itself and the peak can be compared exactly. A window holds 100 whole periods, which
        // makes the mean square one half.
        EXPECT_EQ (a.windowPeaks[static_cast<size_t> (w)], 1.0) << w;
        EXPECT_NEAR (a.windowMeanSquares[static_cast<size_t> (w)], 0.5, 1e-6) << w;
    }

    // The 63 settling samples shift the band split's sections, so nine of its rows are whole.
    ASSERT_EQ (a.split.rowsStored, 9);
    double bands[4] {};
    for (int r = 0; r < 9; ++r)
    {
        // A row holds ten values: peak and energy for each of the four bands, then the same pair
        // for the whole band at 8 and 9.
        const double* row = a.hopTable.get() + 10 * r;
        // The energies are sums over 4 * 4800 = 19200 oversampled values, so a mean square needs
        // this count as its divisor.
        EXPECT_EQ (a.hopSamples[static_cast<size_t> (r)], 4.0 * 4800.0) << r;
        for (int b = 0; b < 4; ++b)
            bands[b] += row[2 * b + 1];
        EXPECT_NEAR (row[9] / (4.0 * 4800.0), 0.5, 1e-3) << r;  // the whole band's mean square
    }
    const double total = bands[0] + bands[1] + bands[2] + bands[3];
    EXPECT_GT (bands[1] / total, 0.98);
    EXPECT_EQ (a.split.failures, 0u);
}

TEST (CrestAnalyzer, ANonFiniteSampleIsCountedLocatedAndLeftOut)
{
    CrestAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 2, 48000));
    std::vector<float> left (4800, 0.25f), right (4800, 0.5f);
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[100] = 0.875f;  // the other channel of that frame still counts, and makes the peak
    // The cut at frame 60 puts the bad sample at index 40 of the second block. The reported
    // position must be 100, counted from the start of the source.
    ASSERT_TRUE (feed (a, left, &right, 0, 60));
    ASSERT_TRUE (feed (a, left, &right, 60, 4740));
    EXPECT_EQ (a.nonFinite, 1u);
    EXPECT_EQ (a.firstNonFinite, 100);
    ASSERT_EQ (a.windowsClosed, 1);
    EXPECT_EQ (a.windowPeaks[0], 0.875);
    // The dropped sample leaves the divisor as well as the sum: 4799 left values, 4799 ordinary
    // right ones and the 0.875 make 2 * 4800 - 1 = 9599.
    const double expected = (4799.0 * 0.0625 + 4799.0 * 0.25 + 0.875 * 0.875) / 9599.0;
    EXPECT_NEAR (a.windowMeanSquares[0], expected, 1e-12);
    EXPECT_EQ (a.split.failures, 0u);
}

TEST (CrestAnalyzer, OneBlockEqualsTwoBitForBit)
{
    const auto left = noise (2500, 7), right = noise (2500, 11);
    CrestAnalyzer once, twice;
    for (CrestAnalyzer* a : { &once, &twice })
    {
        // Hops of 480 frames make five windows and 100 open frames out of 2500. The cut at 1000
        // falls inside the third window, so the running sums and filter states have to carry over
        // between blocks.
        a->requested = withHop (10.0);
        ASSERT_TRUE (a->prepare (48000.0, 2, 2500));
    }
    ASSERT_TRUE (feed (once, left, &right, 0, 2500));
    ASSERT_TRUE (feed (twice, left, &right, 0, 1000));
    ASSERT_TRUE (feed (twice, left, &right, 1000, 1500));

    ASSERT_EQ (once.windowsClosed, 5);
    EXPECT_EQ (twice.windowsClosed, once.windowsClosed);
    // Comparing bytes is stricter than comparing values, as it tells 0.0 from -0.0 and accepts no
    // rounding difference.
    const auto same = [] (const double* x, const double* y, std::size_t n)
    { return std::memcmp (x, y, n * sizeof (double)) == 0; };
    // Six is the whole capacity while five windows are closed, so the unused slot has to hold the
    // same bytes in both analysers too.
    EXPECT_TRUE (same (once.windowPeaks.get(), twice.windowPeaks.get(), 6));
    EXPECT_TRUE (same (once.windowMeanSquares.get(), twice.windowMeanSquares.get(), 6));
    EXPECT_TRUE (same (once.hopTable.get(), twice.hopTable.get(), 60));
    EXPECT_TRUE (same (once.split.energy, twice.split.energy, 5));
    EXPECT_TRUE (same (once.split.peak, twice.split.peak, 5));
    EXPECT_TRUE (std::memcmp (once.split.sections, twice.split.sections, sizeof (once.split.sections)) == 0);
    EXPECT_EQ (std::memcmp (&once.openSum, &twice.openSum, sizeof (double)), 0);
    EXPECT_EQ (once.openFrames, twice.openFrames);
    EXPECT_EQ (once.split.countedSamples, twice.split.countedSamples);
}

TEST (CrestAnalyzer, WindowsBeyondTheCapacityAreCountedNotStored)
{
    CrestAnalyzer a;
    a.requested = withHop (10.0);
    ASSERT_TRUE (a.prepare (48000.0, 1, 1000));
    ASSERT_EQ (a.hopFrames, 480);
    ASSERT_EQ (a.hopCapacity, 3);
    const auto tone = sine (2000, 440.0, 48000.0, 0.5);
    ASSERT_TRUE (feed (a, tone, nullptr, 0, tone.size()));
    // 2000 frames are four windows of 480 and 80 open frames, but the room is for three. The count
    // of closed windows goes on past the arrays, so a loop over them has to stop at hopCapacity.
    EXPECT_EQ (a.windowsClosed, 4);
    EXPECT_EQ (a.openFrames, 80);
    for (int w = 0; w < 3; ++w)
        EXPECT_NEAR (a.windowPeaks[static_cast<size_t> (w)], 0.5, 1e-3) << w;
    // The split sees 8000 samples, less 63 for settling, in rows of 1920. That is four whole rows,
    // of which three are stored and one is dropped.
    EXPECT_EQ (a.split.rowsStored, 3);
    EXPECT_EQ (a.split.droppedRows, 1);
}

TEST (CrestAnalyzer, AMonoBlockAfterAStereoOneClearsTheSecondChannel)
{
    CrestAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 2, 48000));
    const auto left = noise (1500, 3), right = noise (1500, 5);
    ASSERT_TRUE (feed (a, left, &right, 0, 1000));
    ASSERT_TRUE (anyState (a.split, 1));
    const auto row = static_cast<std::size_t> (a.upsampler.rowLength);
    // The history of each channel takes two rows of rowLength, so the second channel starts at 2 *
    // row. This makes sure there is something to clear before the mono block arrives.
    ASSERT_TRUE (a.upsampler.upHistories[2 * row] != 0.0f || a.upsampler.upHistories[2 * row + 1] != 0.0f);

    ASSERT_TRUE (feed (a, left, nullptr, 1000, 500));
    // The mono frames are counted apart, while mostChannels keeps the largest channel count seen.
    EXPECT_EQ (a.framesShort, 500);
    EXPECT_EQ (a.mostChannels, 2);
    // What the second channel left in its filters would otherwise still be there if stereo came
    // back. The first channel carries on undisturbed.
    EXPECT_FALSE (anyState (a.split, 1));
    EXPECT_TRUE (anyState (a.split, 0));
    for (std::size_t i = 0; i < 2 * row; ++i)
        EXPECT_EQ (a.upsampler.upHistories[2 * row + i], 0.0f) << i;
    EXPECT_EQ (a.upsampler.upPositions[1], 0);
}

TEST (CrestAnalyzer, RefusedBlocksChangeNothing)
{
    CrestAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 2, 48000));
    const std::vector<float> x (100, 0.5f);
    const float* missing[] = { x.data(), nullptr };
    const float* both[] = { x.data(), x.data() };
    EXPECT_FALSE (a.feed (missing, 2, 100));
    EXPECT_FALSE (a.feed (both, 3, 100));
    EXPECT_FALSE (a.feed (both, -1, 100));
    EXPECT_FALSE (a.feed (both, 2, -1));
    EXPECT_FALSE (a.feed (nullptr, 1, 10));
    // A block of zero frames succeeds even with a missing channel pointer, since there is nothing
    // to read, and it leaves mostChannels at 0 although it names two channels.
    EXPECT_TRUE (a.feed (missing, 2, 0));
    EXPECT_EQ (a.framesFed, 0);
    EXPECT_EQ (a.mostChannels, 0);
}

TEST (MultibandSections, TheFirst63SamplesOnlySettleTheFilters)
{
    MultibandSections m = designedSplit (192000.0, 1);
    m.sectionFrames = 1000;
    std::vector<float> work (4096, 1.0f);
    // The return value is the number of samples counted, and a limit of -1 sets no bound. All 63
    // go through the filters, as the state check below shows, but add nothing to peaks, energies
    // or the section.
    EXPECT_EQ (multibandEnergy (m, work.data(), 63, 1, -1), 0);
    EXPECT_EQ (m.countedSamples, 0);
    EXPECT_EQ (m.sectionValues, 0);
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ (m.peak[b], 0.0) << b;
        EXPECT_EQ (m.energy[b], 0.0) << b;
    }
    EXPECT_TRUE (anyState (m, 0));

    EXPECT_EQ (multibandEnergy (m, work.data(), 1, 1, 0), 0) << "a limit of 0 counts nothing";
    EXPECT_EQ (multibandEnergy (m, work.data(), 1, 1, -1), 1);
    EXPECT_EQ (m.countedSamples, 1);
    // Entry 4 is the whole band, taken from the input itself, so one sample of 1.0 gives exactly
    // 1.0 for energy and peak.
    EXPECT_EQ (m.energy[4], 1.0);
    EXPECT_EQ (m.peak[4], 1.0);
    EXPECT_EQ (multibandEnergy (m, work.data(), 10, 1, 4), 4);
}

TEST (MultibandSections, TinyStatesAreCleanedAtTheNext64SampleBoundary)
{
    // Pass-through sections keep a low-pass state as it is, so only the clean-up can clear it.
    MultibandSections m;
    for (auto& s : m.sections)
        s.channels = 2;
    // The planted states lie on both sides of the clean-up threshold: 1e-16 has to go, 1e-14 has
    // to stay, and an infinity is reset as well. One of them is in channel 1, to show that the
    // second channel is cleaned too.
    m.sections[3].ic2eq[1] = 1e-16f;
    m.sections[7].ic2eq[0] = 1e-14f;
    m.sections[10].ic2eq[0] = std::numeric_limits<float>::infinity();
    const std::vector<float> work (2 * 4096, 0.0f);
    multibandEnergy (m, work.data(), 63, 2, -1);
    EXPECT_EQ (m.sections[3].ic2eq[1], 1e-16f);
    // The 64th sample completes the interval; after 63 the tiny state was still there.
    multibandEnergy (m, work.data(), 1, 2, -1);
    EXPECT_EQ (m.sections[3].ic2eq[1], 0.0f);
    EXPECT_EQ (m.sections[7].ic2eq[0], 1e-14f);
    EXPECT_EQ (m.sections[10].ic2eq[0], 0.0f);
}

TEST (MultibandSections, ANonFiniteInputIsFilteredAsZero)
{
    MultibandSections m = designedSplit (192000.0, 1);
    std::vector<float> work (4096, 0.0f);
    // Both bad values lie past the 63 settling samples, so they are among the 100 - 63 = 37
    // counted ones. They enter the filters as zeros, which leaves states and energies at zero and
    // registers no failure.
    work[70] = std::numeric_limits<float>::quiet_NaN();
    work[71] = std::numeric_limits<float>::infinity();
    EXPECT_EQ (multibandEnergy (m, work.data(), 100, 1, -1), 37);
    EXPECT_EQ (m.failures, 0u);
    EXPECT_EQ (m.energy[4], 0.0);
    EXPECT_FALSE (anyState (m, 0));
}

TEST (MultibandSections, FullRowsAreDroppedAndCounted)
{
    MultibandSections m;
    double rows[20] {};
    double samples[2] {};
    m.rows = rows;
    m.rowSamples = samples;
    m.rowCapacity = 2;
    m.sectionFrames = 4;  // 16 counted samples a section
    const std::vector<float> work (4096, 0.5f);
    // After the 63 settling samples come three sections of 16 and 5 more. Two sections fill the
    // rows, the third is dropped but counted, and the 5 stay open.
    multibandEnergy (m, work.data(), 63 + 16 * 3 + 5, 1, -1);
    EXPECT_EQ (m.rowsStored, 2);
    EXPECT_EQ (m.droppedRows, 1);
    EXPECT_EQ (m.sectionSamples, 5);
    EXPECT_EQ (samples[0], 16.0);
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ (rows[2 * b], 0.5) << b;       // pass-through sections: every band is the input
        // Sixteen samples of 0.5 squared add up to 4.0, a sum and not a mean.
        EXPECT_EQ (rows[2 * b + 1], 4.0) << b;
    }
}

TEST (CrestAnalyzer, EachToneLandsInItsBand)
{
    struct Case { double hz; int band; };
    // One tone per band, each well away from the edges at 120, 2000 and 6000 Hz, so that the
    // filter slopes leave little in the neighbouring bands.
    for (const Case c : { Case { 40.0, 0 }, Case { 600.0, 1 }, Case { 3500.0, 2 }, Case { 14000.0, 3 } })
    {
        CrestAnalyzer a;
        ASSERT_TRUE (a.prepare (48000.0, 1, 48000));
        const auto tone = sine (48000, c.hz, 48000.0, 0.5);
        ASSERT_TRUE (feed (a, tone, nullptr, 0, tone.size()));
        double bands[4] {};
        // The first row holds the filters' onset; the later ones the steady tone.
        for (int r = 1; r < a.split.rowsStored; ++r)
            for (int b = 0; b < 4; ++b)
                bands[b] += a.hopTable[static_cast<size_t> (10 * r + 2 * b + 1)];
        const double total = bands[0] + bands[1] + bands[2] + bands[3];
        EXPECT_GT (bands[c.band] / total, 0.95) << c.hz;
    }
}

TEST (CrestAnalyzer, FinishingCountsEveryFrameFourTimesAndClosesTheOpenHops)
{
    // 4800 frames a hop at 48 kHz: lengths that end on a hop, inside one, and before the band
    // split's warm-up is through.
    struct Case { std::size_t frames; std::int64_t hops, windows; };
    // 50000 frames are ten hops and 2000 frames, hence 11; 4801 leave a last hop of one frame. Ten
    // frames give 40 oversampled samples, fewer than the 63 for settling, so nothing is counted
    // until finish.
    for (const Case c : { Case { 48000, 10, 10 }, Case { 50000, 11, 11 }, Case { 4801, 2, 2 }, Case { 10, 1, 1 },
                          Case { 1, 1, 1 } })
    {
        CrestAnalyzer a;
        ASSERT_TRUE (a.prepare (48000.0, 2, static_cast<std::int64_t> (c.frames)));
        const auto left = noise (c.frames, 3), right = noise (c.frames, 4);
        for (std::size_t start = 0; start < c.frames; start += 1024)
            ASSERT_TRUE (feed (a, left, &right, start, std::min<std::size_t> (1024, c.frames - start)));
        // Finishing has to push the delayed samples through the split. Without that the count
        // would stay short of four per frame by up to 63.
        a.finish();
        EXPECT_EQ (a.finished, 1);
        EXPECT_EQ (a.split.countedSamples, 4 * static_cast<std::int64_t> (c.frames)) << c.frames;
        EXPECT_EQ (a.split.rowsStored, c.hops) << c.frames;
        EXPECT_EQ (a.split.droppedRows, 0) << c.frames;
        EXPECT_EQ (a.windowsClosed, c.windows) << c.frames;
        EXPECT_EQ (a.openFrames, 0);

        // The last window holds the mean square of its own frames.
        const std::size_t from = 4800 * static_cast<std::size_t> (c.windows - 1);
        double squares = 0.0;
        for (std::size_t i = from; i < c.frames; ++i)
            squares += double (left[i]) * left[i] + double (right[i]) * right[i];
        EXPECT_NEAR (a.windowMeanSquares[static_cast<std::size_t> (c.windows - 1)],
                     squares / (2.0 * static_cast<double> (c.frames - from)), 1e-12) << c.frames;

        const std::int64_t counted = a.split.countedSamples;
        // A second call must not flush again, or the count would grow beyond four per frame.
        a.finish();
        EXPECT_EQ (a.split.countedSamples, counted) << "finishing happens once";
        EXPECT_FALSE (feed (a, left, &right, 0, 1)) << "a finished analyser takes no frame";
        // After reset the analyser takes frames again without a new prepare.
        a.reset();
        EXPECT_EQ (a.finished, 0);
        EXPECT_TRUE (feed (a, left, &right, 0, 1));
    }
}

// A team oversamples runs of frames on one thread and runs the band split's three shares on
// three others: the analyser ends as its own feed of 1024-frame blocks leaves it, bit for bit,
// whatever the runs' lengths, for a lone channel, a pair and a pair with one more.
TEST (CrestAnalyzer, OversampledRunsSplitInSharesOnThreadsEqualItsOwnFeed)
{
    constexpr std::size_t frames = 50000;
    struct Case
    {
        int channels;
        std::int64_t runFrames;
        std::int64_t capacityFrames;  ///< the frames the analyser is prepared for: fewer drop rows
    };
    const Case cases[] {
        { 1, 1024, frames }, { 2, 1024, frames }, { 2, 5000, frames }, { 2, 32768, frames },
        { 3, 7777, frames }, { 2, 5000, frames / 3 },
    };
    // The three masks have no bit in common and together set the lowest five, as many as the split
    // has pairs of peak and energy. With disjoint shares the threads do not write to the same
    // results.
    constexpr std::uint32_t shares[3] { 0x19, 0x02, 0x04 };

    for (const Case& c : cases)
    {
        const std::string label = std::to_string (c.channels) + " channels, runs of " + std::to_string (c.runFrames)
                                  + ", room for " + std::to_string (c.capacityFrames);
        std::vector<std::vector<float>> signal;
        for (int k = 0; k < c.channels; ++k)
        {
            std::vector<float> v = noise (frames, 7u + 4u * static_cast<std::uint32_t> (k));
            const auto low = sine (frames, 55.0 + 20.0 * k, 48000.0, 0.4);
            for (std::size_t i = 0; i < frames; ++i)
                v[i] = 0.3f * v[i] + low[i] * (i > 20000 && i < 30000 ? 2.0f : 1.0f);
            signal.push_back (std::move (v));
        }
        // One bad value per end of the channel list; with a single channel both land in the same
        // signal. They fall in the middle of runs, so counting and locating them has to agree
        // between the two ways of feeding.
        signal[0][12345] = std::numeric_limits<float>::quiet_NaN();
        signal[c.channels - 1][40001] = std::numeric_limits<float>::infinity();

        CrestAnalyzer own, shared;
        for (CrestAnalyzer* a : { &own, &shared })
        {
            // The smaller capacity of 16666 frames has room for 34 whole hops of 480 and one more,
            // far fewer than the 104 whole hops in the signal, so both analysers must drop the
            // same rows.
            a->requested = withHop (10.0);
            ASSERT_TRUE (a->prepare (48000.0, c.channels, c.capacityFrames)) << label;
        }
        // The vector returned here is a temporary that lives to the end of the full call
        // expression, so its data can be passed directly to feed or oversampleInto but must not be
        // kept.
        const auto pointers = [&] (std::size_t start)
        {
            std::vector<const float*> p;
            for (const auto& v : signal)
                p.push_back (v.data() + start);
            return p;
        };
        for (std::size_t start = 0; start < frames; start += 1024)
            ASSERT_TRUE (own.feed (pointers (start).data(), c.channels, std::min<std::int64_t> (1024, frames - start))) << label;

        // Four samples per frame of the longest run; channel k starts at k times the stride. The
        // short last run keeps the same stride, so the channels do not move.
        const auto stride = 4 * c.runFrames;
        std::vector<float> work (static_cast<std::size_t> (stride * c.channels));
        for (std::size_t start = 0; start < frames; start += static_cast<std::size_t> (c.runFrames))
        {
            const std::int64_t n = std::min<std::int64_t> (c.runFrames, static_cast<std::int64_t> (frames - start));
            ASSERT_TRUE (shared.oversampleInto (pointers (start).data(), c.channels, n, work.data(), stride)) << label;
            // Taken after the run is oversampled and before a thread starts: each share counts
            // from the same snapshot and reports where it ended, so none depends on how far
            // another has come.
            const MultibandCounters start0 = multibandCounters (shared.split);
            MultibandCounters reached[3];
            std::uint64_t failures[3] {};
            std::vector<std::thread> threads;
            // The index is captured by value because the loop variable changes while the threads
            // run. Each thread writes to its own entry of reached and failures, which therefore
            // need no lock.
            for (int s = 0; s < 3; ++s)
                threads.emplace_back ([&, s]
                {
                    reached[s] = multibandShare (shared.split, shares[s], start0, work.data(), stride, 4 * n, c.channels, failures[s]);
                });
            // All shares have to be done before their results are read and before the next run
            // overwrites the work buffer.
            for (std::thread& t : threads)
                t.join();
            // The shares walk through the same samples, so their counters must agree; that is why
            // those of the first can stand for all three.
            for (int s = 1; s < 3; ++s)
            {
                EXPECT_EQ (reached[s].countedSamples, reached[0].countedSamples) << label;
                EXPECT_EQ (reached[s].rowsStored, reached[0].rowsStored) << label;
            }
            // Called once per run, before the next snapshot is taken. The counters are passed
            // once, as they are equal, whereas the failures are added up because each share counts
            // its own.
            shared.takeShares (reached[0], failures[0] + failures[1] + failures[2]);
        }
        own.finish();
        shared.finish();

        const auto same = [] (const auto* x, const auto* y, std::size_t n) { return std::memcmp (x, y, n * sizeof (*x)) == 0; };
        // The full capacity is compared, with slots that were not filled, so a stray write by a
        // share would show.
        const auto hops = static_cast<std::size_t> (own.hopCapacity);
        EXPECT_TRUE (same (own.hopTable.get(), shared.hopTable.get(), 10 * hops)) << label;
        EXPECT_TRUE (same (own.hopSamples.get(), shared.hopSamples.get(), hops)) << label;
        EXPECT_TRUE (same (own.windowPeaks.get(), shared.windowPeaks.get(), hops)) << label;
        EXPECT_TRUE (same (own.windowMeanSquares.get(), shared.windowMeanSquares.get(), hops)) << label;
        // State by state: a section's padding is no part of it.
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_TRUE (same (own.split.sections[i].ic1eq, shared.split.sections[i].ic1eq, 16)) << label << ", section " << i;
            EXPECT_TRUE (same (own.split.sections[i].ic2eq, shared.split.sections[i].ic2eq, 16)) << label << ", section " << i;
        }
        EXPECT_TRUE (same (own.split.peak, shared.split.peak, 5)) << label;
        EXPECT_TRUE (same (own.split.energy, shared.split.energy, 5)) << label;
        EXPECT_EQ (own.split.countedSamples, shared.split.countedSamples) << label;
        EXPECT_EQ (own.split.rowsStored, shared.split.rowsStored) << label;
        EXPECT_EQ (own.split.droppedRows, shared.split.droppedRows) << label;
        EXPECT_EQ (own.split.failures, shared.split.failures) << label;
        EXPECT_EQ (own.split.sectionSamples, shared.split.sectionSamples) << label;
        EXPECT_EQ (own.split.sectionValues, shared.split.sectionValues) << label;
        EXPECT_EQ (own.split.flushCountdown, shared.split.flushCountdown) << label;
        EXPECT_EQ (own.nonFinite, shared.nonFinite) << label;
        EXPECT_EQ (own.firstNonFinite, shared.firstNonFinite) << label;
        EXPECT_EQ (own.windowsClosed, shared.windowsClosed) << label;
        EXPECT_EQ (own.framesFed, shared.framesFed) << label;
        // Guards against a comparison that passes because both analysers stored next to nothing.
        EXPECT_GT (own.split.rowsStored, 10) << label;
        if (c.capacityFrames < static_cast<std::int64_t> (frames))
            EXPECT_GT (own.split.droppedRows, 0) << label;
    }
}

// Oversampling for the shares takes every prepared channel in every call, and room for the run.
TEST (CrestAnalyzer, OversamplingForSharesRefusesFewerChannelsOrTooLittleRoom)
{
    CrestAnalyzer a;
    ASSERT_TRUE (a.prepare (48000.0, 2, 48000));
    const auto tone = sine (2048, 440.0, 48000.0, 0.5);
    const float* both[] = { tone.data(), tone.data() };
    std::vector<float> work (2 * 4 * 2048);
    // One channel where two are prepared, then a stride 4 samples too short for the run, then no
    // output buffer. None of the three may advance framesFed, so the valid call after them starts
    // at frame 0.
    EXPECT_FALSE (a.oversampleInto (both, 1, 2048, work.data(), 4 * 2048));
    EXPECT_FALSE (a.oversampleInto (both, 2, 2048, work.data(), 4 * 2047));
    EXPECT_FALSE (a.oversampleInto (both, 2, 2048, nullptr, 4 * 2048));
    EXPECT_EQ (a.framesFed, 0);
    EXPECT_TRUE (a.oversampleInto (both, 2, 2048, work.data(), 4 * 2048));
    EXPECT_EQ (a.framesFed, 2048);
    // Oversampling advances the frame count but does not run the band split, whose counted samples
    // stay at zero until shares are worked out and taken.
    EXPECT_EQ (a.split.countedSamples, 0);
}
