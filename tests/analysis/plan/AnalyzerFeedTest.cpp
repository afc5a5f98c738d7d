/*
 * Runs the analysers of a plan over synthetic sources and compares what they leave behind with
 * values worked out by hand or read from the analysers themselves. The helper run takes a source
 * through a fixed order per kind: prepare first, then work, which fills that kind's observation
 * store with named readings and arrays of rows. A kind is a small number that also indexes the
 * run's stores, cursors, export counts and row states. Kinds 3, 13 and 4 are prepared and worked
 * through 3 alone. Later tests sweep odd signals, rates and lengths, and check that calls out of
 * order end the program.
 */
#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/CrestReadings.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/StereoColumns.h"
#include "core/analysis/plan/AnalyzerFeed.h"

#include "AnalyzerPassRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace vantrel::session;
using passrun::AnalyzerPassRun;
using passrun::PassSource;

namespace
{
// What the helper's pools hold before anything is written: no analyser writes this number.
constexpr double unwritten = passrun::unwritten;

// Linear search over the first count entries; the first match wins. The pointer refers into the
// store, so it is valid only as long as the store is, and it is null when no reading has that
// name.
const Observation* reading (const ObservationStore& store, std::string_view name)
{
    for (std::uint64_t i = 0; i < store.count; ++i)
        if (store.readings[i].name == name)
            return &store.readings[i];
    return nullptr;
}

// A missing reading comes back as NaN. NaN compares unequal to everything, itself included, so an
// EXPECT_EQ on a misspelt or absent name fails instead of matching a default such as 0.
double value (const ObservationStore& store, std::string_view name)
{
    const Observation* r = reading (store, name);
    return r != nullptr ? r->value : std::numeric_limits<double>::quiet_NaN();
}

// Starts at phase zero, so the first sample is 0. With 1000 Hz at 48000 Hz a cycle takes 48
// samples and the positive peak falls on sample 12, which lets the crest test expect the full
// amplitude among the samples.
std::vector<float> sine (std::uint64_t frames, double amplitude, double hz, double rate)
{
    std::vector<float> v (frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        v[i] = static_cast<float> (amplitude * std::sin (2.0 * 3.141592653589793 * hz * static_cast<double> (i) / rate));
    return v;
}

// The sequence depends only on the seed, so runs repeat exactly, and two seeds give two different
// channels. Equal seeds would make a pair of planes identical and turn a stereo source into a dual
// mono one.
std::vector<float> noise (std::uint64_t frames, std::uint32_t seed, double amplitude)
{
    std::vector<float> v (frames);
    std::uint32_t x = seed;
    for (auto& s : v)
    {
        // Relies on unsigned arithmetic wrapping modulo 2^32; a signed type would overflow here,
        // which is undefined.
        x = x * 1664525u + 1013904223u;
        // The shift keeps the upper 24 bits, so the quotient runs from 0 to just under 2 and the
        // sample from -amplitude to just under +amplitude. Seed 1 gives x = 1015568748, then
        // 3967065 after the shift, 0.4729 after the division, and about -0.264 at amplitude 0.5.
        s = static_cast<float> (amplitude * (static_cast<double> (x >> 8) / 8388608.0 - 1.0));
    }
    return v;
}

// The arrays each kind's readings define.
std::uint64_t arraysOf (std::uint8_t kind)
{
    // The sweeps compare this count with each store's arrayCount, so a kind that gains or loses an
    // array has to change here too. Kinds not listed are expected to export no array.
    switch (kind)
    {
        case 3: case 4: case 13: return 3; // blocks, bands, sideHistogram
        case 5: return 2;                  // meanPower, gridExponentHistogram
        case 6: return 1;                  // columns
        case 8: return 4;                  // the mid and side events and intervals
        case 9: return 3;                  // blocks, active, oversampledMeanSquare
        case 10: return 3;                 // candidates, harmonics, stretches
        case 11: return 2;                 // candidates, curve
        default: return 0;
    }
}

// The planes are taken by value and moved on, so a caller that passes a named vector keeps its own
// copy. The number of planes is the channel count.
PassSource sourceOf (std::uint32_t rate, std::vector<std::vector<float>> planes)
{
    PassSource s;
    s.rate = rate;
    s.planes = std::move (planes);
    return s;
}
} // namespace

TEST (AnalyzerFeed, StereoReadingsOfMonoDualMonoAndSourcesWithoutFiniteFrames)
{
    const std::uint64_t frames = 4800;
    const auto a = sine (frames, 0.5, 440.0, 48000.0);
    const auto b = sine (frames, 0.5, 660.0, 48000.0);
    const std::vector<float> nan (frames, std::numeric_limits<float>::quiet_NaN());
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> planes;
        // Expected readings, held as doubles because the store holds its flags and counts as
        // doubles too.
        double mono, dualMono, finite;
        MeasureReason levelReason;
    };
    // The last case has two equal planes yet expects dualMono 0: without a finite frame there is
    // nothing to compare. Its level readings must still exist, but carry noSignal as their reason.
    const Case cases[] {
        { "mono", { a }, 1, 0, double (frames), MeasureReason::none },
        { "identical channels", { a, a }, 0, 1, double (frames), MeasureReason::none },
        { "different channels", { a, b }, 0, 0, double (frames), MeasureReason::none },
        { "no finite frame", { nan, nan }, 0, 0, 0, MeasureReason::noSignal },
    };
    for (const Case& c : cases)
    {
        AnalyzerPassRun run (sourceOf (48000, c.planes));
        ASSERT_TRUE (run.canRun (6)) << c.name;
        ASSERT_TRUE (run.prepare (6)) << c.name;
        run.work (6);
        const ObservationStore& s = *run.stores[6];
        ASSERT_EQ (s.count, 10u) << c.name;
        EXPECT_EQ (value (s, "mono"), c.mono) << c.name;
        EXPECT_EQ (value (s, "dualMono"), c.dualMono) << c.name;
        EXPECT_EQ (value (s, "finiteFrames"), c.finite) << c.name;
        // Finite and non-finite frames have to add up to the source length: 4800 + 0 for the
        // tones, 0 + 4800 for the NaN planes.
        EXPECT_EQ (value (s, "nonFiniteFrames"), double (frames) - c.finite) << c.name;
        for (const char* name : { "width", "correlation", "rms", "minimumCorrelation" })
            EXPECT_EQ (reading (s, name)->reason, c.levelReason) << c.name << " " << name;
        ASSERT_EQ (s.arrayCount, 1u);
        EXPECT_EQ (s.arrays[0].name, "columns");
        // A single channel has fixed answers: no width and full correlation with itself.
        if (c.planes.size() == 1)
        {
            EXPECT_EQ (value (s, "width"), 0.0);
            EXPECT_EQ (value (s, "correlation"), 1.0);
        }
    }
}

// The export hands over at most 128 rows per call, and the cursor remembers how many are out: 128,
// 256, then 300 after a last call with 44.
TEST (AnalyzerFeed, ThreeHundredRowsAreExportedIn128128And44)
{
    // A source of 300 frames keeps one stereo column per frame.
    AnalyzerPassRun run (sourceOf (48000, { noise (300, 1, 0.5), noise (300, 2, 0.5) }));
    ASSERT_TRUE (run.prepare (6));
    run.work (6);
    ASSERT_EQ (run.stores[6]->arrays[0].rows, 300u);
    EXPECT_EQ (run.exportCalls[6], 3u);
    EXPECT_EQ (run.cursors[6][0], 128u);
    EXPECT_EQ (run.cursors[6][1], 256u);
    EXPECT_EQ (run.cursors[6][2], 300u);

    const StereoColumns& columns = *run.set.stereoColumns();
    const double* v = run.stores[6]->arrays[0].values;
    // The first and last row of each of the three chunks. A cursor that slipped by one at a chunk
    // border would repeat or skip a row exactly here.
    for (std::uint64_t r : { 0u, 127u, 128u, 255u, 256u, 299u })
    {
        // Rows lie one after another with three values each, so row 128 starts at value 384.
        EXPECT_EQ (v[3 * r], double (columns.widths[r])) << r;
        EXPECT_EQ (v[3 * r + 1], double (columns.correlations[r])) << r;
        EXPECT_EQ (v[3 * r + 2], double (columns.rmsLevels[r])) << r;
    }
}

TEST (AnalyzerFeed, CrestItemWithFewerHopsThanABlockHasNoBlock)
{
    // 10000 frames at 48 kHz are two whole hops of 4800 and a part of a third: fewer than four.
    AnalyzerPassRun run (sourceOf (48000, { sine (10000, 0.5, 1000.0, 48000.0), sine (10000, 0.5, 1000.0, 48000.0) }));
    ASSERT_TRUE (run.prepare (9));
    run.work (9);
    const ObservationStore& s = *run.stores[9];
    // A block needs four whole hops. The reason 1 belongs to this case; a block count of 0 alone
    // would not say why the item has no result.
    EXPECT_EQ (value (s, "blockCount"), 0.0);
    EXPECT_EQ (value (s, "invalidReason"), 1.0);
    // The base peak is counted per started hop, so the 400 frames after the second whole hop make
    // a third.
    EXPECT_EQ (value (s, "basePeakHops"), 3.0);
    ASSERT_EQ (s.arrayCount, 3u);
    // The three arrays are still defined when there is no block, with zero rows instead of being
    // absent, so a reader can count on finding them.
    for (std::uint64_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (s.arrays[i].rows, 0u) << i;
        EXPECT_EQ (s.arrays[i].total, 0u) << i;
    }
    EXPECT_EQ (run.rows[9].crestCount, 0u);
    // One export call is made even though there are no rows to hand over.
    EXPECT_EQ (run.exportCalls[9], 1u);
}

TEST (AnalyzerFeed, CrestItemHoldsItsReadingsAndThreeArraysOfBlocks)
{
    const std::uint64_t frames = 48000;
    const auto left = sine (frames, 0.5, 1000.0, 48000.0);
    auto right = left;
    // Only one sample of one channel is broken. The analyser should count that sample and report
    // its frame, while the counts of hops and blocks stay those of the intact source.
    right[1000] = std::numeric_limits<float>::infinity();
    for (const bool broken : { false, true })
    {
        AnalyzerPassRun run (sourceOf (48000, { left, broken ? right : left }));
        ASSERT_TRUE (run.prepare (9));
        run.work (9);
        const ObservationStore& s = *run.stores[9];
        const CrestAnalyzer& crest = *run.set.crest();

        // The order matters: reading i is compared with name i. The list has 19 entries because
        // bandEdgeHz appears once per index.
        const char* names[] { "sampleRate", "hopSamples", "blockHops", "blockCount", "basePeakHops", "droppedHops",
                              "samplesProcessed", "nonFiniteSamples", "overflowedSamples", "narrowedSamples",
                              "widestChannels", "firstNonFiniteAt", "invalidReason", "bandEdgeHz[0]", "bandEdgeHz[1]",
                              "bandEdgeHz[2]", "configuredHopMs", "configuredProgrammeFloorDb", "bandShareFloorDb" };
        ASSERT_EQ (s.count, std::size (names)) << "17 names, the band edge with three indices";
        std::set<std::string> distinct;
        for (std::uint64_t i = 0; i < s.count; ++i)
        {
            EXPECT_EQ (s.readings[i].name, names[i]);
            EXPECT_EQ (s.readings[i].reason, MeasureReason::none) << names[i];
            const std::string n (s.readings[i].name);
            // Cuts the index off, so the three band edges collapse into one name and 19 readings
            // leave 17. A name without a bracket gives npos from find, and substr then keeps it
            // whole.
            distinct.insert (n.substr (0, n.find ('[')));
        }
        EXPECT_EQ (distinct.size(), 17u);

        // Ten whole hops of 4800 frames: seven blocks of four, and every frame counted four
        // times in the oversampled band split once the oversampler's delay is flushed.
        EXPECT_EQ (value (s, "sampleRate"), 48000.0);
        EXPECT_EQ (value (s, "hopSamples"), 4800.0);
        EXPECT_EQ (value (s, "blockHops"), 4.0);
        // Blocks overlap and start one hop apart, so ten hops hold 10 - 4 + 1 = 7 of them.
        EXPECT_EQ (value (s, "blockCount"), 7.0);
        EXPECT_EQ (value (s, "basePeakHops"), 10.0);
        EXPECT_EQ (value (s, "droppedHops"), 0.0);
        // Counts frames, not samples across channels: two channels of 48000 still give 48000.
        EXPECT_EQ (value (s, "samplesProcessed"), 48000.0);
        EXPECT_EQ (value (s, "widestChannels"), 2.0);
        EXPECT_EQ (crest.split.countedSamples, 4 * 48000);
        EXPECT_EQ (crest.split.rowsStored, 10);
        // Non-finite samples are counted per channel, so the one infinity gives 1. The position
        // falls back to -1 when there is none, since 0 would be a real frame.
        EXPECT_EQ (value (s, "nonFiniteSamples"), broken ? 1.0 : 0.0);
        EXPECT_EQ (value (s, "firstNonFiniteAt"), broken ? 1000.0 : -1.0);
        EXPECT_EQ (value (s, "invalidReason"), broken ? 2.0 : 0.0);
        EXPECT_EQ (value (s, "bandEdgeHz[1]"), 2000.0);
        EXPECT_EQ (value (s, "configuredProgrammeFloorDb"), -70.0);

        ASSERT_EQ (s.arrayCount, 3u);
        const std::pair<std::string_view, std::uint32_t> arrays[] { { "blocks", 10 }, { "active", 5 }, { "oversampledMeanSquare", 1 } };
        for (std::uint64_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (s.arrays[i].name, arrays[i].first);
            EXPECT_EQ (s.arrays[i].columns, arrays[i].second);
            EXPECT_EQ (s.arrays[i].rows, 7u);
            EXPECT_EQ (s.arrays[i].complete, 1);
            EXPECT_EQ (s.arrays[i].axis[1], 4800u);
            EXPECT_EQ (s.arrays[i].axis[2], frames);
            EXPECT_EQ (s.arrays[i].axis[3], 48000u);
        }
        // The checks below square the left plane twice to stand for both channels, which holds
        // only while the two planes are equal and finite.
        if (broken)
            continue;

        // Each block's sample values against the source itself: the largest magnitude and the
        // mean of the four hops' mean squares over both channels.
        const double* blocks = s.arrays[0].values;
        const double* total = s.arrays[2].values;
        double sum = 0.0;
        for (std::uint64_t r = 0; r < 7; ++r)
        {
            double peak = 0.0, meanSquares = 0.0;
            for (std::uint64_t h = r; h < r + 4; ++h)
            {
                // Sum over one hop and both channels, 4800 * 2 = 9600 samples, which is the
                // divisor below. A hop holds 100 whole cycles of the tone, so its mean square is
                // 0.5² / 2 = 0.125.
                double squares = 0.0;
                for (std::uint64_t i = 4800 * h; i < 4800 * (h + 1); ++i)
                {
                    peak = std::max (peak, std::fabs (double (left[i])));
                    squares += 2.0 * double (left[i]) * double (left[i]);
                }
                meanSquares += squares / 9600.0;
            }
            // The tolerance only leaves room for rounding, as both sides add the same samples,
            // perhaps in another order.
            EXPECT_NEAR (blocks[10 * r + 9], meanSquares / 4.0, 1e-12) << r;
            // The stored peak may lie slightly above the largest sample but not below it; the next
            // check limits the excess to one percent of the amplitude.
            EXPECT_GE (blocks[10 * r + 8], peak) << r;
            EXPECT_LT (blocks[10 * r + 8], 0.5 * 1.01) << r;
            // The 1 kHz tone lies in the second band, between fourth-order Linkwitz-Riley edges
            // at 120 and 2000 Hz: |H|² of a low-pass at f/fc is 1 / (1 + (f/fc)⁴)².
            const auto lowPass = [] (double ratio) { return 1.0 / ((1.0 + std::pow (ratio, 4.0)) * (1.0 + std::pow (ratio, 4.0))); };
            // The high-pass at 120 Hz is written as a low-pass with the ratio turned over, since
            // its response is the mirror image. The factors are about 0.9996 and 0.8858, so the
            // band should hold 0.8854 of the tone's power, or about 0.1107.
            const double band = lowPass (120.0 / 1000.0) * lowPass (1000.0 / 2000.0);
            EXPECT_NEAR (blocks[10 * r + 3], 0.125 * band, 0.125 * 0.01) << r;
            EXPECT_NEAR (total[r], 0.125, 0.125 * 0.03) << r;
            // The tone lies far above the 120 Hz edge, so this column may hold less than a
            // hundredth of its power.
            EXPECT_LT (blocks[10 * r + 1], 0.125 * 0.01) << r;
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ (s.arrays[1].values[5 * r + k], 0.0) << "left for the pass to mark";
            // Accumulates the same column the row state sums, so the count and sum checked after
            // the loop must cover all seven rows, each once.
            sum += blocks[10 * r + 9];
        }
        EXPECT_EQ (run.rows[9].crestCount, 7u);
        EXPECT_DOUBLE_EQ (run.rows[9].crestSum, sum);
    }
}

TEST (AnalyzerFeed, LowEndRowsCarryEachStoredBlock)
{
    const std::uint64_t frames = 48000;
    auto left = sine (frames, 0.5, 60.0, 48000.0);
    // One NaN in one channel is enough to make the whole frame non-finite for all three kinds.
    left[7000] = std::numeric_limits<float>::quiet_NaN();
    AnalyzerPassRun run (sourceOf (48000, { left, sine (frames, 0.4, 50.0, 48000.0) }));
    // Preparing and working kind 3 also readies and runs 13 and 4, so the loop below finds all
    // three stores filled without further calls.
    ASSERT_TRUE (run.prepare (3));
    run.work (3);
    EXPECT_EQ (run.finishing.lowEndDone, 1);
    for (const std::uint8_t kind : { 3, 13, 4 })
    {
        const ObservationStore& s = *run.stores[kind];
        const LowEndAnalyzer& a = *run.set.lowEnd (kind);
        ASSERT_EQ (s.count, 55u) << int (kind);
        ASSERT_EQ (s.arrays[0].name, "blocks");
        const std::uint64_t rows = s.arrays[0].rows;
        ASSERT_EQ (rows, a.blockCount) << int (kind);
        // Rounds up to whole export calls of 128 rows: 100 rows need one call, 129 would need two.
        EXPECT_EQ (run.exportCalls[kind], (rows + 127) / 128) << int (kind);
        for (std::uint64_t r = 0; r < rows; ++r)
        {
            const double* row = s.arrays[0].values + 8 * r;
            const LowEndBlock& b = a.blocks[r];
            // Each row has eight values, and the first is the frame the block starts at: the row
            // number times the block length.
            EXPECT_EQ (row[0], double (r * std::uint64_t (a.blockSamples)));
            EXPECT_EQ (row[1], b.samples);
            EXPECT_EQ (row[2], b.finiteSamples);
            EXPECT_EQ (row[3], b.samples - b.finiteSamples);
            EXPECT_EQ (row[4], b.lowMidEnergy);
            EXPECT_EQ (row[5], b.lowSideEnergy);
            // Flags a block as whole only when none of its samples was dropped. The counts before
            // it must agree with the flag.
            EXPECT_EQ (row[6], b.finiteSamples == b.samples ? 1.0 : 0.0);
            EXPECT_EQ (row[7], double (r));
        }
        // The frame with a NaN sample lies in block 14 of 480 frames.
        EXPECT_EQ (s.arrays[0].values[8 * 14 + 6], 0.0) << int (kind);
        EXPECT_EQ (s.arrays[0].values[8 * 15 + 6], 1.0) << int (kind);
    }
}

// Each source stresses another edge: a single frame, silence, full scale, sign changes on every
// sample, non-finite samples, and low and high rates. The checks are about completeness, not about
// the values measured.
TEST (AnalyzerFeed, EveryKindFeedsFinishesAndExportsOddSourcesWithoutATrap)
{
    auto square = [] (std::uint64_t frames, std::uint64_t period)
    {
        std::vector<float> v (frames);
        // The half period is an integer division, so a period of 441 gives halves of 220 frames
        // and repeats every 440. A period below 2 would divide by zero.
        for (std::uint64_t i = 0; i < frames; ++i)
            v[i] = (i / (period / 2)) % 2 == 0 ? 1.0f : -1.0f;
        return v;
    };
    auto alternating = [] (std::uint64_t frames)
    {
        std::vector<float> v (frames);
        // The sign flips on every sample, which is a full-scale tone at half the sample rate.
        for (std::uint64_t i = 0; i < frames; ++i)
            v[i] = i % 2 == 0 ? 1.0f : -1.0f;
        return v;
    };
    auto sprinkled = noise (96000, 7, 0.5);
    // The step is odd, so the index alternates between even and odd and the two kinds of bad value
    // take turns: infinity at 0, NaN at 997, infinity at 1994. That puts 97 bad samples into the
    // plane.
    for (std::size_t i = 0; i < sprinkled.size(); i += 997)
        sprinkled[i] = i % 2 == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        PassSource source;
    };
    const Case cases[] {
        { "1 frame, mono", sourceOf (48000, { { 0.5f } }) },
        { "1 frame, stereo", sourceOf (48000, { { 0.5f }, { -0.5f } }) },
        { "8000 Hz, stereo", sourceOf (8000, { noise (24000, 3, 0.5), noise (24000, 4, 0.5) }) },
        { "8000 Hz, mono", sourceOf (8000, { sine (24000, 0.5, 100.0, 8000.0) }) },
        { "all zeros, stereo", sourceOf (48000, { std::vector<float> (96000), std::vector<float> (96000) }) },
        { "all zeros, mono", sourceOf (44100, { std::vector<float> (88200) }) },
        { "full-scale square, stereo", sourceOf (48000, { square (96000, 100), square (96000, 96) }) },
        { "full-scale square, mono", sourceOf (44100, { square (88200, 441) }) },
        { "+1/-1, stereo", sourceOf (48000, { alternating (96000), alternating (96000) }) },
        { "+1/-1, mono", sourceOf (48000, { alternating (96000) }) },
        { "non-finite samples, stereo", sourceOf (48000, { sprinkled, noise (96000, 8, 0.5) }) },
        { "noise at 192 kHz, stereo", sourceOf (192000, { noise (192000, 5, 0.5), noise (192000, 6, 0.5) }) },
        { "noise at 11025 Hz, mono", sourceOf (11025, { noise (30000, 9, 0.5) }) },
    };
    for (const Case& c : cases)
    {
        AnalyzerPassRun run (c.source);
        ASSERT_EQ (run.plan.status, 0) << c.name;
        // The pass prepares 13 and 4 beside 3 and feeds them together, so they must run with it.
        EXPECT_TRUE (! run.canRun (3) || (run.canRun (13) && run.canRun (4))) << c.name;
        ASSERT_TRUE (run.runAll()) << c.name << ": a kind the plan accepts was refused";
        // Counts the kinds that really ran. Without the check after the loop, a plan that refused
        // every kind would pass this test with nothing examined.
        int worked = 0;
        for (const std::uint8_t kind : passrun::passOrder)
        {
            if (! run.canRun (kind))
                continue;
            ++worked;
            const ObservationStore& s = *run.stores[kind];
            EXPECT_GT (s.count, 0u) << c.name << " kind " << int (kind);
            // The plan's pool holds every array the readings define; one that did not fit would be
            // missing.
            EXPECT_EQ (s.arrayCount, arraysOf (kind)) << c.name << " kind " << int (kind);
            if (kind != 13 && kind != 4)
            {
                // One feed per started block of 1024 frames: a single frame takes 1 call, 96000
                // frames take 94. Kinds 13 and 4 are left out because they are fed along with 3.
                EXPECT_EQ (run.feedCalls[kind], (c.source.frames() + 1023) / 1024) << c.name << " kind " << int (kind);
            }
            // Every array row the readings defined was written by the export.
            for (std::uint64_t i = 0; i < s.arrayCount; ++i)
                for (std::uint64_t v = 0; v < s.arrays[i].count; ++v)
                    if (s.arrays[i].values[v] == unwritten)
                    {
                        ADD_FAILURE() << c.name << " kind " << int (kind) << " array " << s.arrays[i].name << " value " << v;
                        // Leaves only the loop over values, so an array with a gap reports its
                        // first one and the next array is still examined.
                        break;
                    }
        }
        EXPECT_GT (worked, 0) << c.name;
    }
}

// EXPECT_DEATH runs its statement in a child process, so each case builds its own run there and
// the parent's state stays as it was. The empty pattern accepts any output. The suffix DeathTest
// makes GoogleTest run this suite before the others.
TEST (AnalyzerFeedDeathTest, RefusalsAndOutOfOrderCallsStopTheProgram)
{
    const PassSource source = sourceOf (48000, { noise (4800, 1, 0.5), noise (4800, 2, 0.5) });
    EXPECT_DEATH (
        {
            AnalyzerPassRun run (source);
            run.prepare (6);
            const float* one[] { run.source.planes[0].data() };
            feedAnalyzers (run.set, 6, one, 1, 10); // another channel count than the source's
        },
        "");
    EXPECT_DEATH (
        {
            AnalyzerPassRun run (source);
            feedAnalyzers (run.set, 9, nullptr, 2, 10); // not prepared
        },
        "");
    // Kind 3 has been fed but not finished, and asking for kind 4 at that point ends the program:
    // the low-end kinds have to be finished in their order.
    EXPECT_DEATH (
        {
            AnalyzerPassRun run (source);
            run.prepare (3);
            run.feed (3);
            finishForensics (run.set, 4, *run.stores[4], run.finishing, run.format, run.settings);
        },
        "");
    EXPECT_DEATH (
        {
            AnalyzerPassRun run (source);
            run.prepare (9);
            run.work (9);
            feedAnalyzers (run.set, 9, nullptr, 0, 0); // after finishing
        },
        "");
}

// Nothing is prepared in this run. Finishing and exporting these kinds must still report
// completion at once, because a pass that waited for a true result would otherwise never get past
// them.
TEST (AnalyzerFeed, KindsWithoutABlockFedAnalyserFinishAndExportAtOnce)
{
    AnalyzerPassRun run (sourceOf (48000, { noise (4800, 1, 0.5) }));
    // One store and one row state serve all five kinds, so the final count of 0 shows that none of
    // them added a reading.
    ObservationStore store;
    AnalyzerRowState rows;
    for (const std::uint8_t kind : { 0, 1, 2, 7, 12 })
    {
        EXPECT_TRUE (finishForensics (run.set, kind, store, run.finishing, run.format, run.settings)) << int (kind);
        EXPECT_TRUE (analyzerRows (run.set, kind, store, rows)) << int (kind);
    }
    EXPECT_EQ (store.count, 0u);
}

TEST (AnalyzerFeed, RatesAndLengthsAtTheEdgesRunEveryPlannedKindWithoutATrap)
{
    // Lengths around a feed block and a crest hop, at the lowest, an odd and the highest rate.
    for (const std::uint32_t rate : { 8000u, 8001u, 22050u, 768000u })
        for (const std::uint64_t frames : { 2u, 1023u, 1025u, 4801u })
            for (const int channels : { 1, 2 })
            {
                // The grid makes 4 * 4 * 2 = 32 runs, each with its own planes, plan and
                // analysers, so nothing carries over from one rate or length to the next.
                std::vector<std::vector<float>> planes;
                for (int c = 0; c < channels; ++c)
                    planes.push_back (noise (frames, 11 + static_cast<std::uint32_t> (c), 0.5));
                // The channels are seeded 11 and 12, which keeps the stereo sources from being
                // dual mono.
                AnalyzerPassRun run (sourceOf (rate, planes));
                ASSERT_EQ (run.plan.status, 0);
                EXPECT_TRUE (! run.canRun (3) || (run.canRun (13) && run.canRun (4)));
                EXPECT_TRUE (run.runAll()) << rate << " Hz, " << frames << " frames, " << channels << " channels";
                for (const std::uint8_t kind : passrun::passOrder)
                {
                    // A rate or length may rule a kind out, and that is accepted here. A kind the
                    // plan does accept must deliver readings and its full number of arrays, even
                    // from two frames.
                    if (run.canRun (kind))
                    {
                        EXPECT_GT (run.stores[kind]->count, 0u) << int (kind);
                        EXPECT_EQ (run.stores[kind]->arrayCount, arraysOf (kind)) << int (kind);
                    }
                }
            }
}
