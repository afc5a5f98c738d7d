/*
 * Checks how the readings of finished analyses become the columns of a summary row. SourceItems
 * gathers hand-written readings, columnsOf passes its items with a channel count to
 * summaryColumns, and the column helper looks one up by id in the filled slots. A column whose
 * readings are missing, refused or out of range is left out rather than shown empty, and the
 * channel count decides which of two forms the DC offset takes.
 */
#include "core/analysis/SummaryColumns.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
using K = AnalysisKind;
using C = SummaryColumnId;

/** The column of this id, when the columns hold it. */
std::optional<SummaryColumn> column (const SummaryColumns& columns, C id)
{
    for (std::uint8_t i = 0; i < columns.count; ++i)
        if (columns.slots[i].id == id)
            return columns.slots[i];
    return std::nullopt;
}

SummaryColumns columnsOf (SourceItems& source, std::uint32_t channels)
{
    const FindingContext context = source.context (channels);
    return summaryColumns (context.items, context.itemCount, channels);
}

SourceItems& fullSource (SourceItems& s)
{
    // The last argument is the channel, or for bursts 0 for mid and 1 for side. Paired readings
    // differ, so a test can tell whether a column takes one of them, the larger or the sum. No
    // sideAbsent reading is given, which keeps the side burst column out.
    s.reading (K::loudness, "integratedLufs", -14.04)
        .reading (K::loudness, "truePeakDb", -1.0)
        .reading (K::clipRuns, "dcOffset", 0.00012, 0)
        .reading (K::clipRuns, "dcOffset", -0.00034, 1)
        .reading (K::forensics, "grid.minExactPcmBits", 16, 0)
        .reading (K::forensics, "grid.minExactPcmBits", 24, 1)
        .reading (K::stereo, "correlation", 0.81)
        .reading (K::clipRuns, "longestRun", 7, 0)
        .reading (K::clipRuns, "longestRun", 9, 1)
        .reading (K::clipRuns, "clippedSamples", 20, 0)
        .reading (K::clipRuns, "clippedSamples", 30, 1)
        .reading (K::stereoBursts, "eventsInvalidReason", 0, 0)
        .reading (K::stereoBursts, "eventCount", 3, 0)
        .reading (K::stereoBursts, "eventsInvalidReason", 0, 1)
        .reading (K::stereoBursts, "eventCount", 5, 1);
    return s;
}
} // namespace

TEST (SummaryColumns, MonoSourceGivesOneDcColumnAndNoCorrelation)
{
    SourceItems s;
    // The source still holds readings for channel 1; with one channel they must be ignored, so
    // pcmBits is 16 and not 24, and clippedSamples is 20 and not 50.
    const SummaryColumns c = columnsOf (fullSource (s), 1);
    ASSERT_TRUE (column (c, C::dcOffset).has_value());
    EXPECT_DOUBLE_EQ (column (c, C::dcOffset)->message.arguments[0].number, 0.00012);
    EXPECT_FALSE (column (c, C::dcOffsetLeft).has_value());
    EXPECT_FALSE (column (c, C::dcOffsetRight).has_value());
    EXPECT_FALSE (column (c, C::correlation).has_value());
    EXPECT_EQ (column (c, C::pcmBits)->message.arguments[0].number, 16);
    EXPECT_EQ (column (c, C::longestRun)->message.arguments[0].number, 7);
    EXPECT_EQ (column (c, C::clippedSamples)->message.arguments[0].number, 20);
}

TEST (SummaryColumns, StereoSourceColumnsInIdOrderWithTheirUnits)
{
    SourceItems s;
    const SummaryColumns c = columnsOf (fullSource (s), 2);
    // Strictly rising ids also rule out a column that appears twice.
    for (std::uint8_t i = 1; i < c.count; ++i)
        EXPECT_LT (c.slots[i - 1].id, c.slots[i].id);
    for (const C id : { C::dcOffsetLeft, C::dcOffsetRight })
    {
        ASSERT_TRUE (column (c, id).has_value());
        EXPECT_EQ (column (c, id)->message.arguments[0].decimals, 4);
        EXPECT_EQ (column (c, id)->message.arguments[0].unit, MessageUnit::none);
    }
    EXPECT_EQ (column (c, C::dcOffsetRight)->message.arguments[0].number, -0.00034);
    EXPECT_FALSE (column (c, C::dcOffset).has_value());
    EXPECT_EQ (column (c, C::integrated)->message.id, 1);
    EXPECT_EQ (column (c, C::integrated)->message.arguments[0].unit, MessageUnit::lufs);
    EXPECT_EQ (column (c, C::integrated)->message.arguments[0].decimals, 1);
    // Two channels combine by kind of column: the larger for PCM bits (16 and 24 give 24) and for
    // the longest run (7 and 9 give 9), the sum for clipped samples (20 + 30 = 50).
    EXPECT_EQ (column (c, C::pcmBits)->message.arguments[0].number, 24);
    EXPECT_EQ (column (c, C::correlation)->message.arguments[0].decimals, 2);
    EXPECT_EQ (column (c, C::longestRun)->message.arguments[0].number, 9);
    EXPECT_EQ (column (c, C::clippedSamples)->message.arguments[0].number, 50);
    EXPECT_EQ (column (c, C::burstsMid)->message.arguments[0].number, 3);
    EXPECT_FALSE (column (c, C::burstsSide).has_value()); // no "sideAbsent" reading
    for (std::uint8_t i = c.count; i < summaryColumnCount; ++i)
        EXPECT_EQ (c.slots[i].message.count, 0);
}

TEST (SummaryColumns, ReadingsThatGateOrDropAColumn)
{
    struct Case
    {
        const char* what;
        K kind;
        const char* name;
        double value;
        C id;
        bool present;
    };
    // A label counts only as a whole number in range, so 2 gives a column while 2.5 and 4 do not,
    // and a tempo of 0 gives none. The side burst column needs sideAbsent to be present and 0.
    const Case cases[] = {
        { "side present", K::stereoBursts, "sideAbsent", 0, C::burstsSide, true },
        { "side absent", K::stereoBursts, "sideAbsent", 1, C::burstsSide, false },
        { "label medium", K::tempo, "headlineLabel", 2, C::tempoConfidence, true },
        { "label between", K::tempo, "headlineLabel", 2.5, C::tempoConfidence, false },
        { "label beyond", K::tempo, "headlineLabel", 4, C::tempoConfidence, false },
        { "tempo zero", K::tempo, "headlineBpm", 0, C::tempo, false },
        { "tempo", K::tempo, "headlineBpm", 120, C::tempo, true },
        { "crest refused", K::crest, "invalidReason", 3, C::crestBlocksLow, false },
    };
    for (const Case& k : cases)
    {
        SourceItems s;
        fullSource (s).reading (k.kind, k.name, k.value);
        const SummaryColumns c = columnsOf (s, 2);
        EXPECT_EQ (column (c, k.id).has_value(), k.present) << k.what;
    }
    SourceItems s;
    s.reading (K::tempo, "headlineLabel", 2);
    const auto confidence = column (columnsOf (s, 2), C::tempoConfidence);
    ASSERT_TRUE (confidence.has_value());
    EXPECT_EQ (confidence->message.id, 438);
    EXPECT_EQ (confidence->message.arguments[0].termId, 125);
}

TEST (SummaryColumns, MissingChannelRunDropsBothRunColumns)
{
    SourceItems s;
    // Channel 1 has clipped samples but no longest run. Both columns go, although 20 + 30 could be
    // summed: the two readings of a channel stand or fall together.
    s.reading (K::clipRuns, "longestRun", 7, 0).reading (K::clipRuns, "clippedSamples", 20, 0).reading (K::clipRuns, "clippedSamples", 30, 1);
    const SummaryColumns c = columnsOf (s, 2);
    EXPECT_FALSE (column (c, C::longestRun).has_value());
    EXPECT_FALSE (column (c, C::clippedSamples).has_value());
}

TEST (SummaryColumns, CrestColumnsCountActiveBlocks)
{
    SourceItems s;
    // Two rows of five bands, 1 0 1 1 0 and 1 1 0 1 0.5. Counting the ones down each band gives 2,
    // 1, 1, 2 and 0; the 0.5 is not an active block.
    s.reading (K::crest, "invalidReason", 0).array (K::crest, "active", 5, { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0.5 });
    const SummaryColumns c = columnsOf (s, 2);
    const double expected[] = { 2, 1, 1, 2, 0 };
    for (int band = 0; band < 5; ++band)
    {
        // Relies on the five crest ids being consecutive from 21, in band order.
        const auto col = column (c, static_cast<C> (21 + band));
        ASSERT_TRUE (col.has_value()) << band;
        EXPECT_EQ (col->message.arguments[0].number, expected[band]) << band;
    }
    SourceItems empty;
    // An array without rows still gives its columns, with 0, whereas an invalidReason of 3 in the
    // cases above gives none.
    empty.reading (K::crest, "invalidReason", 0).array (K::crest, "active", 5, {});
    const SummaryColumns e = columnsOf (empty, 2);
    EXPECT_EQ (column (e, C::crestBlocksFull)->message.arguments[0].number, 0);
}

TEST (SummaryColumns, ItemNotDoneOrBeyondTheCountGivesNothing)
{
    SourceItems s;
    // The readings are still there; the item's state alone withholds them.
    fullSource (s).state (K::loudness, ItemState::stopped, 2);
    EXPECT_FALSE (column (columnsOf (s, 2), C::integrated).has_value());
    SourceItems few (1);
    fullSource (few);
    const SummaryColumns c = columnsOf (few, 2);
    // The two are the integrated level and the true peak; readings of items beyond the count are
    // left out.
    EXPECT_EQ (c.count, 2) << "only the loudness item is there";
    // A null list gives no columns even when the count claims 14 items, so the pointer has to be
    // tested before an item is read.
    EXPECT_EQ (summaryColumns (nullptr, 14, 2).count, 0);
}
