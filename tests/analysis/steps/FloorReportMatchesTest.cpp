/*
 * Pins down when floorReportMatches accepts a programme floor report as belonging to a set of
 * delivery statistics and a set-up. Matching builds three parts that agree, and each table row
 * changes one detail of a fresh copy and names the answer expected. Most rows expect a refusal, so
 * a field dropped from the comparison shows up as a failing row with its name. A separate test
 * fixes the four numbers by which the statistics remember the set-up.
 */
#include "core/analysis/steps/FloorReportMatches.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// NaN compares unequal to everything, itself included, and every ordering test on it is false: a
// check written as "refuse if the difference is too large" would let it through.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

/** Delivery statistics of 13 sections (10 windows of 4), a programme floor report of the same
    source with 10 rows, and the built-in statistics set-up: a report that belongs. */
struct Matching
{
    // Ten numbers a row here and five in the marks below, for ten rows each: 13 sections give 13 -
    // 4 + 1 = 10 windows.
    std::vector<double> blocks = std::vector<double> (100, 0.5);
    std::vector<double> active = std::vector<double> (50, 1.0);
    CrestSettings setup;
    DeliveryStats stats;
    ProgrammeFloorReport report;

    // The report's own set-up fields keep their defaults, so the "as made" case also needs those
    // defaults to agree with a default CrestSettings. The report points into this object's
    // vectors: a copied Matching would still point at the original's numbers.
    Matching()
    {
        stats.mark (DeliveryStatus::notMade, DeliveryReason::noFloorKnown);
        stats.sourceRate = 48000;
        stats.sectionCount = 13;
        stats.setup = deliverySetupOf (setup);
        stats.sourceFrames = 62400;
        stats.noFrameLeftOut = 1;
        report.sampleRate = 48000.0;
        report.frames = 62400;
        report.invalidReason = CrestInvalidReason::none;
        report.blocks = { blocks.data(), blocks.size() };
        report.active = { active.data(), active.size() };
    }
};
} // namespace

TEST (FloorReportMatches, TheBuiltInSetUpIsKeptAsItsFourValues)
{
    const std::array<double, 4> kept { 120.0, 6000.0, 4.0, -40.0 };
    EXPECT_EQ (deliverySetupOf (CrestSettings {}), kept);
}

TEST (FloorReportMatches, EveryFieldMustAgree)
{
    struct Case
    {
        const char* name;
        std::function<void (Matching&)> change;
        bool matches;
    };
    // Some rows guard against agreement that means nothing. Two rates of 0 are equal but still
    // refused. A count of 105 is ten and a half rows, which integer division by 10 would round
    // down to the expected ten. With 14 sections there are 11 windows against 10 rows, and with 3
    // there is no whole window. Changing the band-share floor in both set-up and report leaves the
    // statistics with the value stored at construction, so all three must agree.
    const Case cases[] {
        { "as made", [] (Matching&) {}, true },
        { "statistics already made", [] (Matching& m) { m.stats.mark (DeliveryStatus::made, DeliveryReason::none); }, true },
        { "statistics failed", [] (Matching& m) { m.stats.mark (DeliveryStatus::failed, DeliveryReason::notPrepared); }, false },
        { "a frame left out", [] (Matching& m) { m.stats.noFrameLeftOut = 0; }, false },
        { "a dropped hop", [] (Matching& m) { m.report.droppedHops = 1; }, false },
        { "a non-finite sample", [] (Matching& m) { m.report.nonFiniteSamples = 1; }, false },
        { "an invalid report", [] (Matching& m) { m.report.invalidReason = CrestInvalidReason::noBlocks; }, false },
        { "no rate on either side", [] (Matching& m) { m.report.sampleRate = 0.0; m.stats.sourceRate = 0; }, false },
        { "another rate", [] (Matching& m) { m.report.sampleRate = 44100.0; }, false },
        { "a rate that is not a number", [] (Matching& m) { m.report.sampleRate = unset; }, false },
        { "one frame more", [] (Matching& m) { m.report.frames += 1; }, false },
        { "statistics of no frames' count", [] (Matching& m) { m.stats.sourceFrames = -1; }, false },
        { "eight hops a block in the report", [] (Matching& m) { m.report.blockHops = 8; }, false },
        { "another middle band edge in the report", [] (Matching& m) { m.report.bandEdgeHz[1] = 2500.0; }, false },
        { "a hop that is not a number", [] (Matching& m) { m.report.configuredHopMs = unset; }, false },
        { "another floor in the report", [] (Matching& m) { m.report.configuredProgrammeFloorDb = -60.0; }, false },
        { "another band-share floor in the report", [] (Matching& m) { m.report.bandShareFloorDb = -30.0; }, false },
        { "statistics kept with another band edge", [] (Matching& m) { m.stats.setup[0] = 100.0; }, false },
        { "statistics kept with another window", [] (Matching& m) { m.stats.setup[2] = 8.0; }, false },
        { "a set-up of another floor", [] (Matching& m) { m.setup.floorDb = -60.0; }, false },
        { "a set-up with every value the report's, but not the statistics'",
          [] (Matching& m) { m.setup.bandShareFloorDb = m.report.bandShareFloorDb = -30.0; }, false },
        { "nine report rows", [] (Matching& m) { m.report.blocks.count = 90; }, false },
        { "numbers that are not whole rows", [] (Matching& m) { m.report.blocks.count = 105; }, false },
        { "nine rows of floor marks", [] (Matching& m) { m.report.active.count = 45; }, false },
        { "a section more in the statistics", [] (Matching& m) { m.stats.sectionCount = 14; }, false },
        { "report rows without their numbers", [] (Matching& m) { m.report.blocks.values = nullptr; }, false },
        { "floor marks without their numbers", [] (Matching& m) { m.report.active.values = nullptr; }, false },
        { "fewer sections than a window", [] (Matching& m) { m.stats.sectionCount = 3; }, false },
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so that no change carries over into the next.
        Matching m;
        c.change (m);
        EXPECT_EQ (floorReportMatches (m.stats, m.report, m.setup), c.matches) << c.name;
    }
}
