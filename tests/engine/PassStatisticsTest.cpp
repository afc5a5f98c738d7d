/*
 * Checks the statistics gathered during a pass, from a single histogram up to the call that feeds
 * them all from one block. Trace and section statistics pass the means of their windows or
 * sections to a histogram they refer to but do not own, and a summary closes what is still open
 * before it reads quantiles. Section splitters sort values by position into a list of records, and
 * band hops are closed in turn and read back as windows.
 */
#include "core/engine/BandEnergyHops.h"
#include "core/engine/Histogram.h"
#include "core/engine/PassStatistics.h"
#include "core/engine/SectionSplitter.h"
#include "core/engine/SectionStatistic.h"
#include "core/engine/TraceStatistic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace vantrel::session;

namespace
{
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A refused grid only records a failure here, so the calling test goes on with an unprepared
// histogram.
Histogram prepared (double low, double high, double step)
{
    Histogram h;
    EXPECT_TRUE (h.prepare (low, high, step));
    return h;
}
} // namespace

TEST (Histogram, ValuesLandInTheirBinOrBesideTheBins)
{
    Histogram h = prepared (0.0, 1.0, 0.1);
    ASSERT_EQ (h.bins.size(), 11u);
    h.add (0.25);
    EXPECT_EQ (h.bins[2], 1u);
    h.add (-0.05);
    EXPECT_EQ (h.below, 1u);
    h.add (notANumber);
    h.add (inf);
    EXPECT_EQ (h.nonFinite, 2u);
    // Values beside the bins still enter count and sum, non-finite ones neither: 0.25 and -0.05
    // give count 2 and sum 0.2.
    EXPECT_EQ (h.count, 2u);
    EXPECT_DOUBLE_EQ (h.sum, 0.2);
    h.add (1.2);
    EXPECT_EQ (h.above, 1u);
    EXPECT_EQ (std::count (h.bins.begin(), h.bins.end(), 1u), 1);
    EXPECT_TRUE (h.inRange (0.0));
    EXPECT_FALSE (h.inRange (-0.01));
    // Eleven bins of 0.1 from 0.0 end at 1.1, and that upper end is exclusive.
    EXPECT_FALSE (h.inRange (1.1));
    EXPECT_FALSE (h.inRange (notANumber));
}

TEST (Histogram, PrepareRefusesWhatTheGridRefuses)
{
    Histogram h;
    EXPECT_FALSE (h.prepare (0.0, 400.0, 0.0001)); // 4,000,001 bins, one more than a grid may have
    EXPECT_TRUE (h.bins.empty());
    EXPECT_FALSE (h.prepare (1.0, 1.0, 0.1));
    EXPECT_FALSE (h.prepare (0.0, 1.0, notANumber));
    EXPECT_FALSE (h.prepare (0.0, 1.0, -0.1));
    EXPECT_TRUE (h.prepare (0.0, 400.0, 0.01));
    EXPECT_EQ (h.bins.size(), 40001u);
}

TEST (Histogram, ClearKeepsTheGrid)
{
    Histogram h = prepared (-10.0, 10.0, 0.5);
    for (double x : { -20.0, 0.3, 0.3, 30.0, notANumber })
        h.add (x);
    h.clear();
    EXPECT_EQ (h.count + h.above + h.below + h.nonFinite + h.minimumCount + h.maximumCount, 0u);
    EXPECT_EQ (h.hasValues, 0);
    EXPECT_EQ (std::count (h.bins.begin(), h.bins.end(), 0u), 41);
    EXPECT_EQ (h.origin, -10.0);
    EXPECT_EQ (h.width, 0.5);
}

// Bins 0.1 wide would place the value only between 3.1 and 3.2, so equality shows that the
// quantile uses more than bin edges.
TEST (Histogram, TenEqualValuesGiveEveryQuantileExactly)
{
    Histogram h = prepared (0.0, 10.0, 0.1);
    for (int i = 0; i < 10; ++i)
        h.add (3.14159);
    for (double q : { 0.0, 0.01, 0.5, 0.95, 1.0 })
    {
        double v = 0.0;
        ASSERT_TRUE (h.quantile (q, v)) << q;
        EXPECT_EQ (v, 3.14159) << q;
    }
    double v = 0.0;
    EXPECT_FALSE (h.quantile (1.5, v));
    EXPECT_FALSE (h.quantile (notANumber, v));
    EXPECT_FALSE (prepared (0.0, 1.0, 0.1).quantile (0.5, v));
}

TEST (Histogram, QuantileLiesWithinOneBinOfTheSortedValues)
{
    std::mt19937_64 random (37);
    std::uniform_real_distribution<double> uniform (0.0, 30.0);
    Histogram h = prepared (0.0, 30.0, 0.1);
    std::vector<double> values (10000);
    for (double& x : values)
    {
        x = uniform (random);
        h.add (x);
    }
    std::sort (values.begin(), values.end());
    for (double q : { 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99 })
    {
        // Ranks count from 1, hence the rank - 1 below: q = 0.25 of 10000 values is rank 2500, at
        // index 2499.
        const auto rank = static_cast<std::size_t> (std::ceil (q * static_cast<double> (values.size())));
        double v = 0.0;
        ASSERT_TRUE (h.quantile (q, v));
        EXPECT_LE (std::fabs (v - values[rank - 1]), 0.1) << q;
    }
}

TEST (Histogram, QuantileFailsWhenTheRankLiesBesideTheBins)
{
    Histogram h = prepared (0.0, 1.0, 0.1);
    for (double x : { -5.0, -4.0, -3.0, 0.5 })
        h.add (x);
    double v = 0.0;
    EXPECT_FALSE (h.quantile (0.5, v));  // rank 2 lies among the values below the bins
    EXPECT_TRUE (h.quantile (1.0, v));   // the maximum holds the last rank
    EXPECT_EQ (v, 0.5);
}

TEST (TraceStatistic, AWindowWithANonFiniteValueGivesANonFiniteMean)
{
    Histogram h = prepared (0.0, 10.0, 0.1);
    TraceStatistic t (h, 4, 2.5);
    for (double x : { 1.0, 2.0, notANumber, 3.0 })
        t.add (x);
    EXPECT_EQ (h.nonFinite, 1u);
    EXPECT_EQ (h.count, 0u);
    EXPECT_EQ (t.count, 4u);
    // The NaN spoils the window's mean but not the figures kept per value: maximum and overCount
    // still come from 1, 2 and 3, of which only 3 exceeds 2.5.
    EXPECT_EQ (t.finiteCount, 3u);
    EXPECT_EQ (t.nonFiniteCount, 1u);
    EXPECT_EQ (t.overCount, 1u);
    EXPECT_EQ (t.maximum, 3.0);

    // With no finite window mean the summary holds only the counts.
    const TraceSummary s = t.summary (0.5);
    EXPECT_EQ (s.values, 4u);
    EXPECT_EQ (s.nonFinite, 1u);
    EXPECT_EQ (s.valid, 0);
    EXPECT_EQ (s.mean, 0.0);
    EXPECT_TRUE (std::isnan (s.quantileAtLevel));
    EXPECT_EQ (s.level, 0.5);
}

TEST (TraceStatistic, SummaryFlushesTheOpenWindow)
{
    Histogram h = prepared (0.0, 10.0, 0.5);
    TraceStatistic t (h, 0, 1.5); // a window of 0 is a window of 1
    EXPECT_EQ (t.windowLength, 1);
    TraceStatistic w (h, 3, 1.5);
    for (double x : { 1.0, 2.0, 3.0, 4.0, 6.0 })
        w.add (x);
    EXPECT_EQ (h.count, 1u); // the first window's mean, 2
    const TraceSummary s = w.summary (0.5);
    // The open window divides by the values it holds, (4 + 6) / 2, not by its length of 3.
    EXPECT_EQ (h.count, 2u); // and the open window's, 5
    // Mean, maximum and share are taken over the single values, the quantiles over the window
    // means 2 and 5, where level 0.95 falls on rank 2 and level 0.5 on rank 1.
    EXPECT_DOUBLE_EQ (s.mean, 16.0 / 5.0);
    EXPECT_EQ (s.maximum, 6.0);
    EXPECT_DOUBLE_EQ (s.overShare, 4.0 / 5.0);
    EXPECT_EQ (s.valid, 1);
    EXPECT_EQ (s.p95, 5.0);
    EXPECT_EQ (s.quantileAtLevel, 2.0);
    EXPECT_EQ (s.sections + s.countedSections, 0u);
}

TEST (SectionStatistic, ASectionWhosePeakEqualsTheFloorIsNotCounted)
{
    Histogram h = prepared (0.0, 2.0, 0.01);
    SectionStatistic s (h, 2, 0.75, -6.0, 7.0);
    const double floor = s.floorGain;
    EXPECT_NEAR (floor, std::pow (10.0, -6.0 / 20.0), 1e-12);
    EXPECT_EQ (s.close(), 0.0); // an empty section has no peak
    s.add (floor);
    s.add (floor / 2);
    // Closing the empty section counted as a section too, so two are on record after only two
    // values. A peak has to exceed the floor to be counted; equality is not enough.
    EXPECT_EQ (s.sections, 2u);
    EXPECT_EQ (s.countedSections, 0u);
    EXPECT_EQ (h.count, 0u);

    s.add (0.9);
    s.add (notANumber);
    EXPECT_EQ (s.sections, 3u);
    EXPECT_EQ (s.countedSections, 1u);
    EXPECT_EQ (h.nonFinite, 1u); // the section's mean took the NaN along
    EXPECT_EQ (s.nonFiniteValues, 1u);
    EXPECT_EQ (s.overValues, 1u);

    s.add (0.6);
    const TraceSummary r = s.summary (0.5); // closes the open section
    EXPECT_EQ (r.sections, 4u);
    EXPECT_EQ (r.countedSections, 2u);
    EXPECT_EQ (r.keptValue, 7.0);
    // Only the two counted sections feed these figures: 0.9, NaN and 0.6 are three values, two of
    // them finite, so the mean is 1.5 / 2. The one finite section mean, 0.6, is also the 95th
    // percentile.
    EXPECT_EQ (r.values, 3u);
    EXPECT_DOUBLE_EQ (r.mean, 1.5 / 2.0);
    EXPECT_EQ (r.maximum, 0.9);
    EXPECT_EQ (r.valid, 0);
    EXPECT_EQ (r.p95, 0.6);
}

TEST (SectionStatistic, FloorGainsOfTheLimits)
{
    Histogram h = prepared (0.0, 1.0, 0.1);
    EXPECT_EQ (SectionStatistic (h, 1, 0.0, -inf).floorGain, 0.0);
    EXPECT_EQ (SectionStatistic (h, 1, 0.0, inf).floorGain, inf);
    EXPECT_EQ (SectionStatistic (h, 1, 0.0, notANumber).floorGain, inf);
    EXPECT_EQ (SectionStatistic (h, -3, 0.0, 0.0).sectionLength, 1);
}

TEST (SectionSplitter, TenFramesInThreeSections)
{
    SectionList list;
    // The borders are i * 10 / 3 rounded down: 0, 3, 6 and 10, so the last section takes the extra
    // frame.
    SectionSplitter split (list, 10, 3);
    ASSERT_EQ (list.count, 3);
    for (std::int64_t p = 0; p <= 10; ++p)
        split.add (p, static_cast<double> (p));
    EXPECT_EQ (list.sections[0].count, 3u); // 0, 1, 2
    EXPECT_EQ (list.sections[1].count, 3u); // 3, 4, 5
    EXPECT_EQ (list.sections[2].count, 4u); // 6 .. 9; 10 is past the region
    EXPECT_EQ (list.sections[1].minimum, 3.0);
    EXPECT_EQ (list.sections[2].maximum, 9.0);
    EXPECT_EQ (list.sections[2].sum, 30.0);

    // A position before the current section walks from the start again.
    split.add (4, notANumber);
    EXPECT_EQ (list.sections[1].nonFinite, 1u);
    EXPECT_EQ (list.sections[1].count, 4u);
    // The NaN raises count and nonFinite but stays out of the sum, which is still 3 + 4 + 5.
    EXPECT_EQ (list.sections[1].sum, 12.0);
}

TEST (SectionSplitter, SectionCounts)
{
    struct Case
    {
        std::int64_t frames, requested;
        std::int32_t sections;
    };
    // The number of sections is limited by the frames, so that none is empty, and by 65536; zero
    // or negative input gives none.
    for (const Case c : { Case { 10, 3, 3 }, Case { 2, 5, 2 }, Case { 0, 3, 0 }, Case { 10, 0, 0 },
                          Case { 1000000, 100000, 65536 }, Case { -4, 3, 0 } })
    {
        SectionList list;
        SectionSplitter split (list, c.frames, c.requested);
        EXPECT_EQ (list.count, c.sections) << c.frames << " " << c.requested;
        EXPECT_EQ (list.sections.size(), static_cast<std::size_t> (c.sections));
        split.add (0, 1.0); // nothing to add to without sections
    }
    SectionList kept;
    kept.sections.assign (5, SectionRecord { 1.0, 0, 2, 0.5, 1.5 });
    // With the last argument true the splitter keeps the records it finds: count says three are in
    // use, while all five records and their old contents stay.
    SectionSplitter again (kept, 10, 3, true);
    EXPECT_EQ (kept.count, 3);
    EXPECT_EQ (kept.sections.size(), 5u);
    EXPECT_EQ (kept.sections[0].count, 2u);
}

TEST (BandEnergyHops, WindowsOverTheClosedHops)
{
    BandEnergyHops hops;
    EXPECT_EQ (hops.status(), 1);
    // Room for three hops and windows of two, so the fourth closeHop below finds no place and
    // raises overflow.
    ASSERT_TRUE (hops.prepare (3, 2));
    for (int h = 0; h < 4; ++h)
    {
        for (int band = 0; band < 5; ++band)
        {
            hops.open.peak[band] = 0.1 * (h + 1) + band;
            hops.open.energy[band] = 10.0 * (h + 1);
        }
        hops.open.samples = 5 * (h + 1);
        hops.closeHop();
    }
    EXPECT_EQ (hops.hopCount(), 3);
    EXPECT_EQ (hops.overflow, 1);
    EXPECT_EQ (hops.open.samples, 0);
    hops.appendExtra (9.0, 2.0); // the second list holds hop 0 only

    // A window mean is summed energy over summed samples: hops 0 and 1 give (10 + 20) / (5 + 10),
    // hops 1 and 2 give (20 + 30) / (10 + 15).
    EXPECT_DOUBLE_EQ (hops.windowMean (0, 0), 30.0 / 15.0);
    EXPECT_DOUBLE_EQ (hops.windowMean (1, 3), 50.0 / 25.0);
    EXPECT_DOUBLE_EQ (hops.windowMax (1, 2), 2.3);
    // Band 4 takes its mean from the second list, so hop 1 reads 0 although the closed hops hold
    // energy there. Its maximum is the larger of both sources: 9.0 against 4.2 at hop 0, and 4.3
    // at hop 1.
    EXPECT_DOUBLE_EQ (hops.windowMean (0, 4), 2.0);
    EXPECT_DOUBLE_EQ (hops.windowMax (0, 4), 9.0);
    EXPECT_DOUBLE_EQ (hops.windowMean (1, 4), 0.0);
    EXPECT_DOUBLE_EQ (hops.windowMax (1, 4), 4.3);
    // A window from hop 2 would need a fourth stored hop. Like a negative hop or a band past the
    // last, it reads 0.
    for (const auto& [hop, band] : { std::pair { 2, 0 }, std::pair { -1, 0 }, std::pair { 0, 5 } })
    {
        EXPECT_EQ (hops.windowMean (hop, band), 0.0);
        EXPECT_EQ (hops.windowMax (hop, band), 0.0);
    }
    // Status 2 tells of the overflow; 1 means that not even one window is full, as before prepare
    // or after one hop of three; 0 means neither.
    EXPECT_EQ (hops.status(), 2);

    BandEnergyHops few;
    ASSERT_TRUE (few.prepare (4, 3));
    few.closeHop();
    EXPECT_EQ (few.status(), 1);
    few.closeHop();
    few.closeHop();
    EXPECT_EQ (few.status(), 0);
    EXPECT_FALSE (few.prepare (0, 3));
    EXPECT_EQ (few.status(), 1);
}

TEST (PassStatistics, ABlockFeedsEveryStatisticInItsRegion)
{
    Histogram tapHistogram = prepared (0.0, 30.0, 0.01);
    Histogram tapSections = prepared (0.0, 30.0, 0.01);
    Histogram blockHistogram = prepared (0.0, 30.0, 0.01);
    Histogram channelHistogram = prepared (0.0, 30.0, 0.01);
    Histogram combinedHistogram = prepared (0.0, 30.0, 0.01);
    TraceStatistic tapTrace (tapHistogram, 1, 0.5);
    SectionStatistic tapSection (tapSections, 2, 0.5, -120.0);
    SectionList tapList;
    SectionSplitter tapSplitter (tapList, 8, 2);
    // The tap reads cell 3 * 5 + 2 = 17 of each row of 120 values, where the two non-zero values
    // are put below.
    PassTapStatistics taps[] { { 3, 2, &tapTrace, &tapSection, &tapSplitter } };

    TraceStatistic blockTrace (blockHistogram, 2, 0.5);
    SectionList blockList, lateList, companionList, secondList;
    SectionSplitter blockSplitter (blockList, 6, 2);
    SectionSplitter lateSplitter (lateList, 6, 1);
    TraceStatistic channelTrace (channelHistogram, 4, 0.5);
    SectionStatistic combined (combinedHistogram, 4, 0.5, -6.0); // a floor of about 0.5
    SectionSplitter companionSplitter (companionList, 6, 1);
    SectionSplitter secondSplitter (secondList, 6, 1);

    // The record only points at the statistics, so they are declared before it and must outlive
    // it.
    PassStatistics s;
    // A region with a start covers 6 frames from there, cut off at the block's 8 frames: start 2
    // gives frames 2 to 7, start 4 only 4 to 7.
    s.measuredFrames = 6;
    s.taps = taps;
    s.blockStart = 2;
    s.blockTrace = &blockTrace;
    s.blockSplitter = &blockSplitter;
    s.lateStart = 4;
    s.lateSplitter = &lateSplitter;
    s.channelStart = 1;
    s.channelTrace = &channelTrace;
    s.combined = &combined;
    s.combine = 1;
    s.companionSplitter = &companionSplitter;
    s.secondWindowStart = 3;
    s.secondWindowSplitter = &secondSplitter;

    // Eight frames in two rows of four; two channels.
    std::vector<float> values (2 * 120, 0.0f);
    values[3 * 5 + 2] = -2.0f;
    values[120 + 3 * 5 + 2] = 4.0f;
    std::vector<float> frameTrace { 1, 2, 3, 4, 5, 6, 7, 8 };
    std::vector<float> late { 1, 1, 1, 1, std::numeric_limits<float>::quiet_NaN(), 1, 1, 1 };
    std::vector<float> channel (16, 0.1f), companion (16, 0.0f), extra (16, 0.25f);
    companion[2 * 2] = 0.9f;  // frame 2, channel 0: the companion lifts the section's peak
    companion[3 * 2 + 1] = -0.3f; // under the floor in magnitude, and below the maximum as a signed value
    extra[5 * 2] = -1.0f;     // a negative combine value adds nothing
    PassBlock block;
    block.frames = 8;
    block.hopFrames = 4;
    block.rows = 2;
    block.bandValues = values.data();
    block.blockTrace = frameTrace.data();
    block.lateTrace = late.data();
    block.channels = 2;
    block.channelTrace = channel.data();
    block.companionTrace = companion.data();
    block.combineTrace = extra.data();
    accumulatePassBlock (s, block, 0);

    EXPECT_EQ (tapTrace.count, 2u);          // once per row
    EXPECT_EQ (tapTrace.sum, 6.0);           // magnitudes
    EXPECT_EQ (tapList.sections[0].count, 1u);
    EXPECT_EQ (tapList.sections[1].count, 1u); // the second row lies at frame 4
    EXPECT_EQ (tapSection.countedSections, 1u);

    EXPECT_EQ (blockTrace.count, 6u);        // frames 2 .. 7
    EXPECT_EQ (blockTrace.sum, 3.0 + 4 + 5 + 6 + 7 + 8);
    EXPECT_EQ (blockList.sections[0].sum, 3.0 + 4 + 5);
    EXPECT_EQ (lateList.sections[0].count, 4u); // frames 4 .. 7
    EXPECT_EQ (lateList.sections[0].nonFinite, 1u);

    EXPECT_EQ (channelTrace.count, 12u);     // frames 1 .. 6, both channels
    // A section of 4 values is two frames of two channels. Each value is 0.1 + 0.25 = 0.35, under
    // the floor of about 0.501, except at frame 5, channel 0, where the negative combine value
    // leaves 0.1.
    EXPECT_EQ (combined.sections, 3u);       // 12 values in sections of 4
    EXPECT_EQ (combined.countedSections, 1u); // only the section the companion lifted over the floor
    // The companion decides only whether the section counts; its 0.9 does not enter the sum.
    EXPECT_NEAR (combined.sum, 4 * 0.35, 1e-6);
    EXPECT_EQ (s.companionMaximum, 0.9f);
    EXPECT_EQ (companionList.sections[0].count, 12u);
    // The lowest companion value is -0.3, so this minimum can only come from the combine value of
    // -1.0 at frame 5.
    EXPECT_NEAR (companionList.sections[0].minimum, -1.0, 1e-12);
    EXPECT_EQ (secondList.sections[0].count, 10u); // frames 3 .. 7, both channels
}
