/*
 * Checks how programmeFloorReport turns an item's named readings and arrays into typed fields. An
 * item of another kind yields the built-in defaults, while a crest item starts from its own, and a
 * reading replaces a default only when it is valid, finite and in range. Arrays are matched by
 * name and column count, and a later match replaces an earlier one.
 */
#include "core/analysis/steps/ProgrammeFloorReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace vantrel::session;

TEST (ProgrammeFloorReport, AnotherKindGivesTheDefaults)
{
    AnalysisItem item;
    item.kind = AnalysisKind::lowEnd120;
    // Set so that the 0 expected below shows the count is not copied from an item of another kind.
    item.frames = 1000;
    const ProgrammeFloorReport r = programmeFloorReport (item);
    EXPECT_EQ (r.configuredHopMs, 100.0);
    EXPECT_EQ (r.configuredProgrammeFloorDb, -70.0);
    EXPECT_EQ (r.frames, 0u);
    EXPECT_EQ (r.blockHops, 4);
    EXPECT_EQ (r.invalidReason, CrestInvalidReason::noBlocks);
    EXPECT_EQ (r.programmeMeanSquareDb, -200.0);
    EXPECT_EQ (r.bandEdgeHz[2], 6000.0);
    EXPECT_EQ (r.blocks.values, nullptr);
}

TEST (ProgrammeFloorReport, ReadingsFillTheirFieldsWithinRangeAndTheLastArrayWins)
{
    const Observation readings[] {
        { "blockHops", 8.0, 1, MeasureReason::none, 0 },          { "blockHops", 65.0, 1, MeasureReason::none, 0 },       // out of range: kept at 8
        { "sampleRate", 44100.0, 1, MeasureReason::none, 0 },     { "invalidReason", 3.0, 1, MeasureReason::none, 0 },   // out of range
        { "droppedHops", 2.0, 1, MeasureReason::none, 0 },        { "nonFiniteSamples", -1.0, 1, MeasureReason::none, 0 }, // out of range
        { "bandEdgeHz[1]", 2500.0, 1, MeasureReason::none, 0 },   { "activityFloorDb", -55.5, 1, MeasureReason::none, 0 },
        { "programmeMeanSquareDb", 0.0, 0, MeasureReason::noSignal, 0 }, // not valid: the default stays
        { "configuredHopMs", NAN, 1, MeasureReason::none, 0 },    // not finite: NaN from the crest default stays
    };
    const double first[10] {};
    const double second[20] {};
    const double marks[5] {};
    ObservationArray arrays[4];
    arrays[0].name = "blocks";
    arrays[0].columns = 10;
    arrays[0].values = first;
    arrays[0].count = 10;
    arrays[0].axis[1] = 4410;
    arrays[1].name = "blocks";
    arrays[1].columns = 10;
    arrays[1].values = second;
    arrays[1].count = 20;
    arrays[1].axis[1] = 8820;
    arrays[2].name = "blocks";
    // This is the last array of that name, so without the column check it would replace the second
    // one.
    arrays[2].columns = 9; // another shape: not the blocks
    arrays[3].name = "active";
    arrays[3].columns = 5;
    arrays[3].values = marks;
    arrays[3].count = 5;

    AnalysisItem item;
    item.kind = AnalysisKind::crest;
    // A crest item that was not run still has its readings, arrays and frame count taken over.
    item.state = ItemState::notRun;
    item.frames = 123456;
    item.readings = readings;
    item.readingCount = std::size (readings);
    item.arrays = arrays;
    item.arrayCount = std::size (arrays);
    const ProgrammeFloorReport r = programmeFloorReport (item);
    EXPECT_EQ (r.blockHops, 8);
    EXPECT_EQ (r.sampleRate, 44100.0);
    EXPECT_EQ (r.invalidReason, CrestInvalidReason::noBlocks);
    EXPECT_EQ (r.droppedHops, 2u);
    EXPECT_EQ (r.nonFiniteSamples, 0u);
    EXPECT_EQ (r.bandEdgeHz[0], 120.0);
    EXPECT_EQ (r.bandEdgeHz[1], 2500.0);
    EXPECT_EQ (r.activityFloorDb, -55.5);
    EXPECT_EQ (r.programmeMeanSquareDb, -200.0);
    // The crest defaults of these two are NaN, not the 100 ms and -70 dB reported for another
    // kind; the floor has no reading here at all.
    EXPECT_TRUE (std::isnan (r.configuredHopMs));
    EXPECT_TRUE (std::isnan (r.configuredProgrammeFloorDb));
    EXPECT_EQ (r.frames, 123456u);
    EXPECT_EQ (r.blocks.values, second);
    EXPECT_EQ (r.blocks.count, 20u);
    // The hop comes from axis[1] of the array that won: 8820, not the 4410 of the first.
    EXPECT_EQ (r.hopSamples, 8820u);
    EXPECT_EQ (r.active.values, marks);
}
