/*
 * Grades sibilance from hand-made burst items. The helpers write bursts as rows of an event array
 * beside the scalar readings, SourceItems turns them into a context, and gradeSibilance returns a
 * Finding with its state, numbers, confidence and loudest instants. The first two tests check the
 * quantile and the confidence on their own, since the grade rests on both; the others vary one
 * property of the bursts at a time. An absent finding may still carry its numbers, so state and
 * values are checked separately.
 */
#include "core/analysis/FindingGrading.h"
#include "core/analysis/SibilanceFinding.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
constexpr double rate = 48000.0;
constexpr double dome = 0.1;
constexpr double noSide = std::numeric_limits<double>::quiet_NaN();

// The defaults describe a burst that counts and is centred, so a test names only what it changes.
// A sideToMidDb that is not a number marks the side as unknown, which differs from a side of zero
// energy.
struct Burst
{
    double seconds;
    double excessDb;
    double lengthHops = 8;
    double shareOverDomeDb = -1.25;
    double sideToMidDb = noSide;
};

// One "midEvents" row of 16 columns, the programme energy at the peak being 1.
void addBurst (std::vector<double>& rows, const Burst& b)
{
    // The share is stored as an energy relative to the dome, not in dB. With the programme at 1,
    // -1.25 dB over a dome of 0.1 gives 0.1 * 10^-0.125, about 0.075.
    const double band = dome * std::pow (10.0, b.shareOverDomeDb / 10.0);
    const bool sideKnown = ! std::isnan (b.sideToMidDb);
    const double side = sideKnown ? band * std::pow (10.0, b.sideToMidDb / 10.0) : 0.0;
    rows.insert (rows.end(), { 0, 0, b.seconds * rate, band, 0, b.excessDb, 1.0, 0, b.lengthHops, 0, 0, 0, side, 0,
                               sideKnown ? 1.0 : 0.0, 0 });
}

// A bursts item with 10 ms hops: `eligible` hops are 6000 a minute.
void bursts (SourceItems& items, const std::vector<Burst>& list, double eligible, double burstHops = 100, bool sideAbsent = true)
{
    std::vector<double> rows;
    for (const Burst& b : list)
        addBurst (rows, b);
    items.reading (AnalysisKind::stereoBursts, "sampleRate", rate)
        .reading (AnalysisKind::stereoBursts, "hopSamples", 480, 0)
        .reading (AnalysisKind::stereoBursts, "eligibleHops", eligible, 0)
        .reading (AnalysisKind::stereoBursts, "burstHops", burstHops, 0)
        .reading (AnalysisKind::stereoBursts, "domeShare", dome)
        .reading (AnalysisKind::stereoBursts, "sideAbsent", sideAbsent ? 1.0 : 0.0)
        .array (AnalysisKind::stereoBursts, "midEvents", 16, rows);
}

std::vector<Burst> steady (int count, double excess = 15.0)
{
    std::vector<Burst> list;
    for (int i = 0; i < count; ++i)
        list.push_back ({ 1.0 + i, excess });
    return list;
}
} // namespace

TEST (SibilanceFinding, BinnedQuantileTakesTheFirstBinThatReachesTheShare)
{
    // Five bins of width 0.5 start at -1.0 and hold 10 counts, with running sums 0, 2, 2, 7 and
    // 10. A share of 0.2 needs 2 counts and stops at -0.5; 0.21 needs 2.1, passes the empty bin
    // and stops at 0.5. The result is the lower edge of the bin.
    const std::uint16_t counts[] { 0, 2, 0, 5, 3 };
    EXPECT_EQ (binnedQuantile (counts, 5, -1.0, 0.5, 0.0), -1.0) << "an empty first bin already reaches none";
    EXPECT_EQ (binnedQuantile (counts, 5, -1.0, 0.5, 0.2), -0.5);
    EXPECT_EQ (binnedQuantile (counts, 5, -1.0, 0.5, 0.21), 0.5);
    EXPECT_EQ (binnedQuantile (counts, 5, -1.0, 0.5, 0.7), 0.5);
    EXPECT_EQ (binnedQuantile (counts, 5, -1.0, 0.5, 0.71), 1.0);
    EXPECT_EQ (binnedQuantile (counts, 5, -1.0, 0.5, 2.0), 1.0) << "past the total: the last bin";
    const std::uint16_t empty[3] {};
    EXPECT_FALSE (binnedQuantile (empty, 3, 0.0, 0.1, 0.5).has_value());
    // The total is 131070 and 0.75 of it lies beyond the first bin's 65535, so the second bin must
    // answer. A 16-bit sum would wrap to 65534.
    const std::uint16_t full[] { 0xffff, 0xffff };
    EXPECT_EQ (binnedQuantile (full, 2, 0.0, 1.0, 0.75), 1.0) << "the sum does not wrap";
}

TEST (SibilanceFinding, ConfidenceIsTheProductOfTheRampsAndDoubtfulBelowOneHalf)
{
    const FindingContext c;
    // The arguments are the bursts per minute, the share over the dome in dB and the periodicity.
    // A factor of 0 in one of them removes the finding however strong the others are, as the
    // periodic case below shows.
    const double confidence = sibilanceConfidence (c, 20.0, -1.25, 0.0);
    EXPECT_EQ (confidence, 0.25) << "0.5 × 0.5 × 1";
    Finding f;
    markDoubtful (c, f, confidence, 0.0);
    EXPECT_TRUE (f.doubtful);
    EXPECT_EQ (sibilanceConfidence (c, 40.0, 0.0, 0.8), 0.0) << "periodic";
    EXPECT_NEAR (sibilanceConfidence (c, 40.0, 0.0, 0.575), 0.5, 1e-12);
}

TEST (SibilanceFinding, CentredBurstsAtTwentyAMinute)
{
    SourceItems items;
    // Sorted by excess there are seven at 15, one at 16 and two at 18. The 0.9 quantile needs nine
    // counts, which only the bin at 18 reaches. The bursts span 70 s, yet the rate uses the half
    // minute of eligible hops.
    std::vector<Burst> list = steady (7);
    list.push_back ({ 40.0, 16.0 });
    list.push_back ({ 10.0, 18.0 });
    list.push_back ({ 70.0, 18.0 });
    bursts (items, list, 3000); // half a minute, ten bursts
    const Finding f = gradeSibilance (items.context());

    EXPECT_EQ (f.state, FindingState::found);
    EXPECT_DOUBLE_EQ (f.value2, 20.0);
    EXPECT_NEAR (f.value3, -1.3, 1e-9) << "a share of -1.25 dB lies in the bin from -1.3 dB";
    EXPECT_NEAR (f.value1, 18.0, 1e-9) << "the 0.9 quantile of the excess";
    // The rate of 20 gives 0.5. The share enters as the binned -1.3 dB and not as -1.25 dB: a ramp
    // from -2 dB to -0.5 dB yields 0.7 / 1.5, and the product is about 0.23.
    EXPECT_NEAR (f.confidence, 0.5 * 0.7 / 1.5, 1e-9);
    EXPECT_TRUE (f.doubtful);
    EXPECT_NEAR (f.severity, 0.8, 1e-9);
    EXPECT_EQ (f.findingClass, config::FindingClass::note);
    ASSERT_EQ (f.detailCount, 3u);
    EXPECT_EQ (f.instants[0], 10.0) << "the three loudest, in time order";
    EXPECT_EQ (f.instants[1], 40.0);
    EXPECT_EQ (f.instants[2], 70.0);
}

TEST (SibilanceFinding, TheLoudestKeepTheEarlierOfEqualBursts)
{
    SourceItems items;
    // 900 hops of 10 ms are 0.15 minute, so three bursts make 20 a minute.
    bursts (items, { { 40.0, 12.0 }, { 10.0, 18.0 }, { 70.0, 18.0 } }, 900);
    const Finding f = gradeSibilance (items.context());
    ASSERT_EQ (f.detailCount, 3u);
    EXPECT_EQ (f.instants[0], 10.0);
    EXPECT_EQ (f.instants[1], 40.0);
    EXPECT_EQ (f.instants[2], 70.0);
    EXPECT_DOUBLE_EQ (f.value2, 20.0);
}

TEST (SibilanceFinding, OnlyBurstsOfFiveToFifteenHopsCount)
{
    SourceItems items;
    // Lengths of 4 and 16 hops lie just outside and those of 5 and 15 just inside, so both limits
    // are inclusive. The rejected bursts vanish from the rate and from the instants alike.
    bursts (items, { { 1, 15, 4 }, { 2, 15, 5 }, { 3, 15, 15 }, { 4, 15, 16 } }, 600);
    const Finding f = gradeSibilance (items.context());
    EXPECT_DOUBLE_EQ (f.value2, 20.0) << "two bursts in a tenth of a minute";
    EXPECT_EQ (f.detailCount, 2u);
}

TEST (SibilanceFinding, TheEndsOfTheHistogramsHoldWhatLiesBeyond)
{
    SourceItems items;
    // An excess of 63 dB is counted at 60 and a share of -45 dB at -40, so an outlier is kept at
    // the edge instead of being lost.
    bursts (items, { { 1, 63, 8, -45 } }, 600);
    const Finding f = gradeSibilance (items.context());
    EXPECT_NEAR (f.value1, 60.0, 1e-9);
    EXPECT_EQ (f.value3, -40.0);
    EXPECT_EQ (f.state, FindingState::absent) << "a share at the bottom gives no confidence";
}

TEST (SibilanceFinding, ReasonsItCannotBeGraded)
{
    // Duty is burst hops over eligible hops. At 450 / 1000 the limit itself already refuses, while
    // one hop less is graded.
    SourceItems blind;
    bursts (blind, steady (5), 1000, 450);
    EXPECT_EQ (gradeSibilance (blind.context()).reason, MeasureReason::capacity) << "duty 0.45";
    SourceItems nearlyBlind;
    bursts (nearlyBlind, steady (5), 1000, 449);
    EXPECT_EQ (gradeSibilance (nearlyBlind.context()).reason, MeasureReason::none) << "duty 0.449";

    SourceItems noHops;
    bursts (noHops, steady (5), 0);
    EXPECT_EQ (gradeSibilance (noHops.context()).reason, MeasureReason::noSignal);

    SourceItems basic;
    basic.reading (AnalysisKind::stereoBursts, "sampleRate", rate);
    EXPECT_EQ (gradeSibilance (basic.context()).reason, MeasureReason::unsupported);

    // The missing sample rate brings its own reason, and the finding passes it on instead of the
    // general unsupported that the item above gets.
    SourceItems rateless;
    rateless.reading (AnalysisKind::stereoBursts, "sampleRate", 0, -1, 4);
    EXPECT_EQ (gradeSibilance (rateless.context()).reason, MeasureReason::tooShort);

    SourceItems empty;
    bursts (empty, {}, 1000);
    EXPECT_EQ (gradeSibilance (empty.context()).state, FindingState::absent) << "no burst counted";
}

TEST (SibilanceFinding, BurstsOnTheModalIntervalAreAHiHat)
{
    SourceItems items;
    bursts (items, steady (10, 15.0), 1200);
    // Row k holds the count for an interval of k + 1 hops, so row 7 stands for 8. Ten bursts have
    // nine intervals, all on the modal one. The grader relies on this table and not on the event
    // times, which lie 100 hops apart here.
    std::vector<double> intervals (8 * 2, 0.0);
    intervals[7 * 2] = 9; // nine intervals of 8 hops
    items.array (AnalysisKind::stereoBursts, "midIntervals", 2, intervals).reading (AnalysisKind::stereoBursts, "modalIntervalHops", 8, 0);
    const Finding f = gradeSibilance (items.context());
    EXPECT_EQ (f.state, FindingState::absent);
    EXPECT_DOUBLE_EQ (f.value2, 50.0) << "the numbers stay";
}

TEST (SibilanceFinding, AWideSourceIsNotCentred)
{
    std::vector<Burst> list = steady (10);
    // At -3 dB the side has half the energy of the mid and the burst counts as wide; at -6.5 dB it
    // has about 0.22 and counts as centred. These items must pass sideAbsent as false.
    for (Burst& b : list)
        b.sideToMidDb = -3.0;
    SourceItems wide;
    bursts (wide, list, 1200, 100, false);
    const Finding f = gradeSibilance (wide.context());
    EXPECT_EQ (f.state, FindingState::absent);
    EXPECT_EQ (f.detailCount, 3u);

    for (Burst& b : list)
        b.sideToMidDb = -6.5;
    SourceItems narrow;
    bursts (narrow, list, 1200, 100, false);
    EXPECT_EQ (gradeSibilance (narrow.context()).state, FindingState::found) << "side well below the mid";

    SourceItems nearMono;
    bursts (nearMono, steady (10), 1200, 100, false);
    // Here the bursts carry no side value at all. The decision falls back on the whole item: 98 of
    // 100 hops without a side baseline are enough to treat the source as centred.
    nearMono.reading (AnalysisKind::stereoBursts, "zeroBaselineHops", 98, 1).reading (AnalysisKind::stereoBursts, "hopCount", 100, 1);
    EXPECT_EQ (gradeSibilance (nearMono.context()).state, FindingState::found) << "a side that is nearly silent";
}
