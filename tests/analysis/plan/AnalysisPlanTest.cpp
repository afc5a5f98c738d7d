/*
 * Checks the planning done before an analysis: which of 14 kinds can run for a source format, how
 * many numbers and bytes each needs, and what the whole comes to at its peak. Settings are derived
 * from a format, the plan is made from both, and the tests compare its entries and totals with
 * sizes worked out by hand. Further tests check the hum, forensics and tempo geometry on its own,
 * at the edges of the accepted ranges. The last one checks that the fingerprint of the settings
 * does not change with the planned source.
 */
#include "core/analysis/AnalysisPlanners.h"
#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/measure/EnvelopeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace vantrel::session;

namespace
{
AnalysisFormat format (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames)
{
    AnalysisFormat f;
    f.sampleRate = rate;
    f.channels = channels;
    f.frames = frames;
    return f;
}

AnalysisPlan planFor (const AnalysisFormat& f)
{
    return analysisPlan (f, analysisSettings (f));
}

// Stricter than ==, which takes 0.0 and -0.0 as equal and a NaN as unequal to itself.
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// The kind serves only to label a failure; -1 marks a comparison that belongs to no particular
// kind.
void expectSameEntry (const PlanEntry& a, const PlanEntry& b, int kind)
{
    EXPECT_EQ (a.canRun, b.canRun) << "kind " << kind;
    EXPECT_EQ (a.memoryBytes, b.memoryBytes) << "kind " << kind;
    EXPECT_EQ (a.workBytes, b.workBytes) << "kind " << kind;
    EXPECT_EQ (a.numbers, b.numbers) << "kind " << kind;
}

std::uint64_t allNumbers (const AnalysisPlan& p)
{
    std::uint64_t n = 0;
    for (const auto& e : p.entries)
        n += e.numbers;
    return n;
}

const AnalysisFormat tenSeconds = format (48000, 2, 480000);
} // namespace

TEST (AnalysisPlan, DefaultPlanRunsNothing)
{
    const AnalysisPlan p;
    EXPECT_EQ (fingerprintAnalysis (0, p.settings, 0, {}, {}), fingerprintAnalysis (0, AnalysisSettings {}, 0, {}, {}));
    for (const auto& e : p.entries)
        expectSameEntry (e, PlanEntry {}, -1);
    EXPECT_EQ (p.peakBytes, 0.0);
    // An empty plan counts as not rejected, so the status alone does not tell that anything was
    // planned.
    EXPECT_EQ (p.status, notRejected);
}

TEST (AnalysisPlan, RefusesSourcesOutsideItsLimits)
{
    // This is 2^50 - 1 frames, or 2^51 - 2 samples in stereo. One frame more gives 2^51 samples,
    // which at 4 bytes each is 2^53 bytes.
    const std::uint64_t mostStereoFrames = ((std::uint64_t { 1 } << 51) - 1) / 2;
    for (const AnalysisFormat f : { format (48000, 3, 480000), format (48000, 0, 480000), format (7999, 2, 480000),
                                    format (48000, 2, 0), format (48000, 2, mostStereoFrames + 1) })
    {
        // One status covers all these refusals, so rejectedTooLong also stands for a bad channel
        // count, a low rate and a source of no frames. A source refused here leaves entries and
        // totals at their defaults.
        const AnalysisPlan p = planFor (f);
        EXPECT_EQ (p.status, rejectedTooLong) << f.channels << " channels, " << f.sampleRate << " Hz, " << f.frames << " frames";
        for (int kind = 0; kind < 14; ++kind)
            expectSameEntry (p.entries[kind], PlanEntry {}, kind);
        for (const double total : { p.sourceBytes, p.valueBytes, p.memoryBytes, p.workBytes, p.scratchBytes, p.baseBytes,
                                    p.loadPeak, p.analysisPeak, p.peakBytes, p.largestBlock })
            EXPECT_EQ (total, 0.0);
    }
}

TEST (AnalysisPlan, RefusesAnEstimateOfTwoToThe53Bytes)
{
    // The longest stereo source the plan takes holds 2^53 - 8 bytes as floats; loading it needs
    // twice that. The kinds are still planned.
    const AnalysisPlan p = planFor (format (48000, 2, ((std::uint64_t { 1 } << 51) - 1) / 2));
    EXPECT_EQ (p.status, rejectedTooLong);
    // Unlike a source outside the limits, an estimate that is too large leaves the entries filled
    // in. A caller must therefore read the status as well as canRun.
    EXPECT_EQ (p.entries[1].canRun, 1);
    EXPECT_EQ (p.entries[6].canRun, 1);
    EXPECT_GE (p.peakBytes, 9007199254740992.0);
}

TEST (AnalysisPlan, TenSecondsOfStereo)
{
    const AnalysisPlan p = planFor (tenSeconds);
    ASSERT_EQ (p.status, notRejected);
    for (int kind = 0; kind < 14; ++kind)
        EXPECT_EQ (p.entries[kind].canRun, kind == 12 ? 0 : 1) << "kind " << kind;

    struct Case { int kind; std::uint64_t numbers; };
    // The block and hop counts follow from 480000 / 4800 = 100, with one more for the hops. Order
    // 14 gives 2^13 + 1 = 8193 bins per channel. The onset frames are (480000 - 1024) / 512
    // rounded down, plus 1, which is 936; the segments are (936 - 563) / 141 rounded down, plus 1,
    // which is 3.
    const Case cases[] = {
        { 0, 4 * 100 + 4 },          // four per 100 ms block, plus four
        { 1, 6 * 65536 },
        { 2, 0 },
        { 5, 2 * (8193 + 27) },      // order 14
        { 6, 3 * 1200 },
        { 7, 0 },
        { 8, 32 * (1001 + 64) },
        { 9, 16 * 101 },             // hops of 4800 frames
        { 10, 2 * (72 + 208 + 40) }, // order 17, eight stretches
        { 11, 6 * 3 + 10 },          // 936 onset frames, segments of 563 every 141
        { 12, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (p.entries[c.kind].numbers, c.numbers) << "kind " << c.kind;

    EXPECT_EQ (p.sourceBytes, 4.0 * 2 * 480000);
    // Each number takes 8 bytes. Kind 7 reports no numbers, so its work bytes have to be added
    // separately or its share would be lost from the total.
    EXPECT_EQ (p.valueBytes, 8.0 * static_cast<double> (allNumbers (p)) + static_cast<double> (p.entries[7].workBytes));
    EXPECT_EQ (p.analysisPeak, p.memoryBytes + p.valueBytes + p.sourceBytes + p.workBytes + p.scratchBytes + p.baseBytes);
    EXPECT_EQ (p.peakBytes, std::max (p.loadPeak, p.analysisPeak));
    // Work and base bytes take no part in the largest block, though both count towards the
    // analysis peak.
    EXPECT_EQ (p.largestBlock, std::max ({ p.sourceBytes, p.valueBytes, p.memoryBytes, p.scratchBytes }));

    // Every kind with a store pays for it, its scratch record and its pool alike.
    const std::uint64_t storeAndScratch = p.entries[2].workBytes;
    for (int kind = 0; kind < 14; ++kind)
    {
        if (kind == 12)
            continue;
        EXPECT_GT (p.entries[kind].memoryBytes, 0u) << "kind " << kind;
        if (kind != 7)
        {
            EXPECT_EQ (p.entries[kind].workBytes, storeAndScratch + 8 * p.entries[kind].numbers) << "kind " << kind;
        }
    }
    EXPECT_EQ (p.entries[12].workBytes, 0u);
}

TEST (AnalysisPlan, LongerSourcesNeedMore)
{
    const AnalysisPlan shorter = planFor (tenSeconds);
    const AnalysisPlan longer = planFor (format (48000, 2, 4800000));
    for (int kind = 0; kind < 14; ++kind)
    {
        // Some entries need not grow with the length, such as a kind that has 0 numbers, so
        // equality is allowed here. The peak has to grow strictly.
        EXPECT_GE (longer.entries[kind].memoryBytes, shorter.entries[kind].memoryBytes) << "kind " << kind;
        EXPECT_GE (longer.entries[kind].numbers, shorter.entries[kind].numbers) << "kind " << kind;
    }
    EXPECT_GT (longer.peakBytes, shorter.peakBytes);
}

TEST (AnalysisPlan, WaveformRunsForOneFrame)
{
    const AnalysisFormat f = format (44100, 1, 1);
    const AnalysisPlan p = planFor (f);
    ASSERT_EQ (p.status, notRejected);
    EXPECT_EQ (p.entries[7].canRun, 1);
    EXPECT_EQ (p.entries[7].numbers, 0u);
    EXPECT_EQ (p.entries[7].memoryBytes, envelopePlan (44100, 1, 1).memory);
    EXPECT_GT (p.entries[7].workBytes, p.entries[7].memoryBytes);
    EXPECT_EQ (p.entries[12].canRun, 0);
    EXPECT_EQ (p.entries[11].canRun, 1);
    // A single frame yields no tempo segment, so 6 * 0 + 10 numbers remain. The kind still runs.
    EXPECT_EQ (p.entries[11].numbers, 10u);
}

TEST (AnalysisPlan, BadCrestEdgesStopOnlyTheCrest)
{
    const AnalysisSettings base = analysisSettings (tenSeconds);
    const AnalysisPlan reference = analysisPlan (tenSeconds, base);
    // The first set fails because its last two edges are equal, the second because 94081 lies just
    // above the highest edge allowed, 94080. That limit itself is accepted, as the end of this
    // test shows.
    for (const auto& edges : { std::array<double, 3> { 120.0, 2000.0, 2000.0 }, std::array<double, 3> { 120.0, 2000.0, 94081.0 } })
    {
        AnalysisSettings s = base;
        s.crest.bandEdgesHz = edges;
        const AnalysisPlan p = analysisPlan (tenSeconds, s);
        EXPECT_EQ (p.status, notRejected);
        EXPECT_EQ (p.entries[9].canRun, 0) << edges[2];
        EXPECT_EQ (p.entries[9].memoryBytes, 0u);
        EXPECT_EQ (p.entries[9].numbers, 0u);
        // A crest refused for its settings still pays for its store and scratch record, the same
        // amount as kind 2. Kind 12, by contrast, has no work bytes at all.
        EXPECT_EQ (p.entries[9].workBytes, reference.entries[2].workBytes);
        for (int kind = 0; kind < 14; ++kind)
            if (kind != 9)
                expectSameEntry (p.entries[kind], reference.entries[kind], kind);
    }
    AnalysisSettings highest = base;
    highest.crest.bandEdgesHz = { 120.0, 2000.0, 94080.0 };  // 4 x 0.49 x 48000
    EXPECT_EQ (analysisPlan (tenSeconds, highest).entries[9].canRun, 1);
}

TEST (AnalysisPlan, EqualInputsGiveEqualPlans)
{
    // The third format has three channels and is refused, so rejected plans are compared as well.
    for (const AnalysisFormat f : { tenSeconds, format (44100, 1, 1), format (48000, 3, 1) })
    {
        const AnalysisPlan a = planFor (f);
        const AnalysisPlan b = planFor (f);
        EXPECT_EQ (fingerprintAnalysis (0, a.settings, 0, {}, {}), fingerprintAnalysis (0, b.settings, 0, {}, {}));
        for (int kind = 0; kind < 14; ++kind)
            expectSameEntry (a.entries[kind], b.entries[kind], kind);
        // Pointers to members let one loop compare the totals bit by bit. A total added to the
        // plan has to be listed here too, or it goes unchecked.
        const double AnalysisPlan::*totals[] = { &AnalysisPlan::sourceBytes, &AnalysisPlan::valueBytes,
                                                 &AnalysisPlan::memoryBytes, &AnalysisPlan::workBytes,
                                                 &AnalysisPlan::scratchBytes, &AnalysisPlan::baseBytes,
                                                 &AnalysisPlan::loadPeak, &AnalysisPlan::analysisPeak,
                                                 &AnalysisPlan::peakBytes, &AnalysisPlan::largestBlock };
        for (const auto total : totals)
            EXPECT_TRUE (sameBits (a.*total, b.*total));
        EXPECT_EQ (a.status, b.status);
    }
}

TEST (HumGeometry, OrderFollowsTheRate)
{
    struct Case { double rate; std::int32_t order; };
    // The order is the smallest whose bins are no wider than 10 / 27 Hz, about 0.370. At 48000 Hz
    // order 16 gives 0.732 and order 17 gives 0.366; at 8000 Hz order 14 gives 0.488 and order 15
    // gives 0.244.
    for (const Case c : { Case { 8000.0, 15 }, Case { 44100.0, 17 }, Case { 48000.0, 17 }, Case { 96000.0, 18 },
                          Case { 192000.0, 19 }, Case { 768000.0, 21 } })
    {
        const HumGeometry g = humGeometry (c.rate, HumSettings {});
        ASSERT_TRUE (g.valid) << c.rate;
        EXPECT_EQ (g.order, c.order) << c.rate;
        EXPECT_EQ (g.hop, g.windowSamples / 2) << c.rate;
        EXPECT_LE (g.binHz, 10.0 / 27.0) << c.rate;
        EXPECT_LT (g.searchLow + 2, g.searchHigh) << c.rate;
        EXPECT_GT (g.ringBins, 3) << c.rate;
    }
    const HumGeometry g = humGeometry (48000.0, HumSettings {});
    // The window is 2^17 = 131072 samples, so the hop is half of it and the spectrum has 2^16 + 1
    // bins.
    EXPECT_EQ (g.hop, 65536);
    EXPECT_EQ (g.bins, 65537);
    EXPECT_EQ (g.outerBins, 28);   // ceil (10 / 0.3662)
    EXPECT_EQ (g.innerBins, 5);    // ceil (1.5 / 0.3662)
    EXPECT_EQ (g.peaksPerWindow, 16);
}

TEST (HumGeometry, RefusesWhatItCannotServe)
{
    struct Case { const char* what; double rate; void (*change) (HumSettings&); };
    // Many values sit one step past a limit, such as 1048577 = 2^20 + 1. With the inner edge at 9
    // Hz the ring runs from bin ceil (9 / 0.3662) = 25 to 28, only 3 bins. Order 22 at 8000 Hz
    // gives bins of 0.0019 Hz.
    const Case cases[] = {
        { "7999 Hz", 7999.0, [] (HumSettings&) {} },
        { "order 3", 48000.0, [] (HumSettings& s) { s.fftOrder = 3; } },
        { "order 23", 48000.0, [] (HumSettings& s) { s.fftOrder = 23; } },
        { "bins finer than 0.01 Hz", 8000.0, [] (HumSettings& s) { s.fftOrder = 22; } },
        { "negative hop", 48000.0, [] (HumSettings& s) { s.hop = -1; } },
        { "hop beyond the window", 48000.0, [] (HumSettings& s) { s.fftOrder = 10; s.hop = 1025; } },
        { "no tolerance", 48000.0, [] (HumSettings& s) { s.toleranceHz = 0.0; } },
        { "search narrower than the tolerance", 48000.0, [] (HumSettings& s) { s.searchHz = 0.4; } },
        { "floor ring inside out", 48000.0, [] (HumSettings& s) { s.floorInnerHz = 10.0; } },
        { "floor ring too thin", 48000.0, [] (HumSettings& s) { s.floorInnerHz = 9.0; } },
        { "no harmonic", 48000.0, [] (HumSettings& s) { s.harmonics = 0; } },
        { "65 harmonics", 48000.0, [] (HumSettings& s) { s.harmonics = 65; } },
        { "NaN quiet level", 48000.0, [] (HumSettings& s) { s.quietDb = std::numeric_limits<double>::quiet_NaN(); } },
        { "no stretch window", 48000.0, [] (HumSettings& s) { s.minStretchWindows = 0; } },
        { "negative stretch capacity", 48000.0, [] (HumSettings& s) { s.stretchCapacity = -1; } },
        { "stretch capacity above 2^20", 48000.0, [] (HumSettings& s) { s.stretchCapacity = 1048577; } },
        { "extra capacity above 2^20", 48000.0, [] (HumSettings& s) { s.extraCapacity = 1048577; } },
    };
    for (const Case& c : cases)
    {
        // Fresh settings for each case keep one change from leaking into the next, so a refusal
        // comes from that case's own values.
        HumSettings s;
        c.change (s);
        EXPECT_FALSE (humGeometry (c.rate, s).valid) << c.what;
        EXPECT_FALSE (humFootprint (c.rate, 2, s).valid) << c.what;
    }
    // The channel count matters only to the footprint, as the geometry takes none; 16 is the most
    // it accepts.
    EXPECT_FALSE (humFootprint (48000.0, 17, HumSettings {}).valid);
    EXPECT_TRUE (humFootprint (48000.0, 16, HumSettings {}).valid);
}

TEST (ForensicsGeometry, BuiltInGridAt48k)
{
    const ForensicsGeometry g = forensicsGeometry (48000.0, 2, ForensicsSettings {});
    ASSERT_TRUE (g.valid);
    EXPECT_EQ (g.windowSamples, 16384);
    EXPECT_EQ (g.hop, 8192);
    EXPECT_EQ (g.bins, 8193);
    // 48000 / 16384 is exact in binary, so these doubles can be compared without a tolerance.
    EXPECT_EQ (g.binHz, 2.9296875);
    EXPECT_EQ (g.binsPerCell, 17);       // 50 / 2.93 = 17.07
    // Only whole cells count: 481 * 17 = 8177, and the last 16 bins belong to none.
    EXPECT_EQ (g.cells, 481);            // 8193 / 17
    EXPECT_EQ (g.cellHz, 17 * 2.9296875);
    EXPECT_EQ (g.plateauSpanCells, 40);  // 2000 / 49.8
    EXPECT_EQ (g.floorSpanCells, 40);
    EXPECT_EQ (g.searchFromCell, 40);    // never below the plateau span (1000 Hz is cell 21)
    EXPECT_EQ (g.minEmptyBins, 69);      // 200 / 2.93 = 68.3
    EXPECT_EQ (g.distinctTable, 131072u);
    EXPECT_NEAR (g.dropFactor, 251.18864315095797, 1e-12);
    // The tolerance is scaled to the value. The 1e-12 used above would be a hundredth of 1e-10 and
    // let a visible error through.
    EXPECT_NEAR (g.emptyFactor, 1e-10, 1e-24);

    ForensicsSettings small;
    small.distinctLimit = 2;             // 2 x 4 / 3 + 1 = 3
    // The table size is rounded up to a power of two, here from 3 to 4, which leaves it larger
    // than the number of distinct values it must hold.
    EXPECT_EQ (forensicsGeometry (48000.0, 2, small).distinctTable, 4u);

    const ForensicsFootprint f = forensicsFootprint (48000.0, 2, ForensicsSettings {});
    ASSERT_TRUE (f.valid);
    // One window of samples and one spectrum for each of the two channels.
    EXPECT_EQ (f.samples, 2u * 16384);
    EXPECT_EQ (f.spectra, 2u * 8193);
    EXPECT_EQ (f.wallRecords, 3u);
}

TEST (ForensicsGeometry, RefusesWhatItCannotServe)
{
    struct Case { const char* what; double rate; std::int32_t channels; void (*change) (ForensicsSettings&); };
    // The hop of 16385 is one more than the built-in window, and 4194305 is 2^22 + 1. The robust
    // share must stay below one half, so 0.5 itself is refused.
    const Case cases[] = {
        { "7999 Hz", 7999.0, 2, [] (ForensicsSettings&) {} },
        { "17 channels", 48000.0, 17, [] (ForensicsSettings&) {} },
        { "order 7", 48000.0, 2, [] (ForensicsSettings& s) { s.fftOrder = 7; } },
        { "order 23", 48000.0, 2, [] (ForensicsSettings& s) { s.fftOrder = 23; } },
        { "hop beyond the window", 48000.0, 2, [] (ForensicsSettings& s) { s.hop = 16385; } },
        { "negative hop", 48000.0, 2, [] (ForensicsSettings& s) { s.hop = -1; } },
        { "cell of 0 Hz", 48000.0, 2, [] (ForensicsSettings& s) { s.cellHz = 0.0; } },
        { "search above the rate", 48000.0, 2, [] (ForensicsSettings& s) { s.searchFromHz = 48001.0; } },
        { "drop above 400 dB", 48000.0, 2, [] (ForensicsSettings& s) { s.minDropDb = 401.0; } },
        { "no near-Nyquist share", 48000.0, 2, [] (ForensicsSettings& s) { s.nearNyquistFraction = 0.0; } },
        { "empty level 0", 48000.0, 2, [] (ForensicsSettings& s) { s.emptyDb = 0.0; } },
        { "17 exempt cells", 48000.0, 2, [] (ForensicsSettings& s) { s.exemptCells = 17; } },
        { "negative exempt cells", 48000.0, 2, [] (ForensicsSettings& s) { s.exemptCells = -1; } },
        { "robust share of one half", 48000.0, 2, [] (ForensicsSettings& s) { s.robustShare = 0.5; } },
        { "no distinct value", 48000.0, 2, [] (ForensicsSettings& s) { s.distinctLimit = 0; } },
        { "distinct values above 2^22", 48000.0, 2, [] (ForensicsSettings& s) { s.distinctLimit = 4194305; } },
        { "grid above 2^26 cells", 768000.0, 2, [] (ForensicsSettings& s) { s.fftOrder = 22; s.cellHz = 0.1; } },
    };
    for (const Case& c : cases)
    {
        ForensicsSettings s;
        c.change (s);
        EXPECT_FALSE (forensicsGeometry (c.rate, c.channels, s).valid) << c.what;
        EXPECT_FALSE (forensicsFootprint (c.rate, c.channels, s).valid) << c.what;
    }
}

TEST (TempoFootprint, EnvelopeAndSegments)
{
    struct Case { std::uint64_t frames; std::int64_t envelope, segments; };
    // 93.75 envelope frames a second at 48 kHz: segments of 563 frames every 141.
    for (const Case c : { Case { 1023, 0, 0 }, Case { 1024, 1, 0 }, Case { 480000, 936, 3 },
                          Case { 1024 + 562 * 512, 563, 1 } })
    {
        const TempoFootprint f = tempoFootprint (48000.0, 2, c.frames, TempoSettings {});
        ASSERT_TRUE (f.valid) << c.frames;
        EXPECT_EQ (f.envelopeFrames, c.envelope) << c.frames;
        EXPECT_EQ (f.segments, c.segments) << c.frames;
        EXPECT_LE (f.lags, f.envelopeFrames) << c.frames;
    }
    EXPECT_EQ (tempoFootprint (48000.0, 2, 480000, TempoSettings {}).lags, 95);  // ceil (93.75) + 1

    TempoSettings slow;
    slow.minBpm = 0.5;
    EXPECT_FALSE (tempoFootprint (48000.0, 2, 480000, slow).valid);
    // Only the lower tempo is changed, which puts it above the upper one.
    TempoSettings upsideDown;
    upsideDown.minBpm = 200.0;
    EXPECT_FALSE (tempoFootprint (48000.0, 2, 480000, upsideDown).valid);
    EXPECT_FALSE (tempoFootprint (48000.0, 2, (std::uint64_t { 1 } << 33) + 1, TempoSettings {}).valid);
    EXPECT_FALSE (tempoFootprint (48000.0, 0, 480000, TempoSettings {}).valid);
}

TEST (TempoSegments, WindowAndHop)
{
    const TempoSegments t = tempoSegments (563, 93.75, TempoSettings {});
    ASSERT_TRUE (t.valid);
    EXPECT_EQ (t.window, 563);   // 562.5 rounded up
    EXPECT_EQ (t.hop, 141);      // 140.625
    // One frame short of the window leaves no room for a segment, and this function calls that
    // invalid, whereas the footprint above stays valid with 0 segments.
    EXPECT_FALSE (tempoSegments (562, 93.75, TempoSettings {}).valid);

    TempoSettings longHop;
    longHop.hopSeconds = 100.0;
    // 100 seconds would be 9375 frames, but the hop is held at one more than the 600 frames
    // present. That is still past the end, so only the first segment fits.
    EXPECT_EQ (tempoSegments (600, 93.75, longHop).hop, 601);
    TempoSettings tiny;
    tiny.windowSeconds = 0.001;
    tiny.hopSeconds = 0.001;
    // 0.001 seconds is about 0.09 frames, so both sizes rise to their least values, a window of 8
    // and a hop of 1. Seven frames are then too few.
    const TempoSegments least = tempoSegments (8, 93.75, tiny);
    ASSERT_TRUE (least.valid);
    EXPECT_EQ (least.window, 8);
    EXPECT_EQ (least.hop, 1);
    EXPECT_FALSE (tempoSegments (7, 93.75, tiny).valid);
}

TEST (AnalysisKey, DependsOnTheSettingsAloneNotOnThePlan)
{
    const AnalysisSettings s = analysisSettings (format (48000, 2, 480000));
    const AnalysisPlan stereo = analysisPlan (format (48000, 2, 480000), s);
    // The mono plan is given the settings of the stereo source on purpose. Settings derived from
    // its own format could differ and would hide what is tested.
    const AnalysisPlan mono = analysisPlan (format (8000, 1, 100), s);
    // Without a real difference between the two plans, equal keys would prove nothing.
    ASSERT_NE (stereo.entries[10].numbers, mono.entries[10].numbers);
    const auto key = [] (const AnalysisSettings& settings) { return fingerprintAnalysis (0, settings, 0, {}, {}); };
    EXPECT_EQ (key (stereo.settings), key (mono.settings));
    EXPECT_EQ (key (stereo.settings), key (s));
}
