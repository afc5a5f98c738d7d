/*
 * Checks the small value types behind the engine's readings: the frame range of a trace row, a
 * reading with its status, the block of cost readings and the delivery status. A reading counts as
 * present by its status and not by its value, and cost slots are spread over a head and a tail
 * array behind one index operator.
 */
#include "core/engine/CostReadings.h"
#include "core/engine/DeliveryStats.h"
#include "core/engine/TraceRow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;

// Row r of N over F frames covers ceil(rF/N) .. ceil((r + 1)F/N): the rows tile the output.
TEST (EngineReadings, TraceRowsTileTheOutput)
{
    const struct
    {
        std::int64_t frames;
        std::int64_t rows;
    } cases[] { { 1001, 10 }, { 1000, 10 }, { 7, 10 }, { 0, 3 }, { 48000 * 600, 4096 }, { std::int64_t { 1 } << 62, 3 } };
    // Each row must start where the one before ended. In the case of 2^62 frames, 3 x 2^62 does
    // not fit in 64 bits, so the bounds cannot come from a plain product.
    for (const auto& c : cases)
    {
        std::int64_t expectedFirst = 0;
        for (std::int64_t r = 0; r < c.rows; ++r)
        {
            std::int64_t first = -1, end = -1;
            ASSERT_TRUE (traceRowBounds (r, c.frames, c.rows, first, end));
            EXPECT_EQ (first, expectedFirst);
            const auto length = end - first;
            EXPECT_GE (length, c.frames / c.rows);
            EXPECT_LE (length, c.frames / c.rows + 1);
            expectedFirst = end;
        }
        EXPECT_EQ (expectedFirst, c.frames);
    }

    std::int64_t first = 0, end = 0;
    ASSERT_TRUE (traceRowBounds (1, 1001, 10, first, end));
    EXPECT_EQ (first, 101); // ceil(100.1)
    EXPECT_EQ (end, 201);   // ceil(200.2)
    ASSERT_TRUE (traceRowBounds (0, 1001, 10, first, end));
    EXPECT_EQ (end, 101);
    ASSERT_TRUE (traceRowBounds (9, 1001, 10, first, end));
    EXPECT_EQ (end - first, 100);
    // Row 1 of 10 over 7 frames runs from ceil (0.7) = 1 to ceil (1.4) = 2, row 3 from ceil (2.1)
    // to ceil (2.8), both 3.
    ASSERT_TRUE (traceRowBounds (1, 7, 10, first, end));
    EXPECT_EQ (first, 1);
    EXPECT_EQ (end, 2);
    ASSERT_TRUE (traceRowBounds (3, 7, 10, first, end));
    EXPECT_EQ (end - first, 0); // fewer frames than rows: some rows are empty

    first = end = 99;
    // Zero rows, a negative row, a row equal to the row count and a negative length are refused,
    // and the outputs keep their 99.
    for (auto bad : { std::array<std::int64_t, 3> { 0, 10, 0 }, { -1, 10, 5 }, { 5, 10, 5 }, { 0, -1, 5 } })
        EXPECT_FALSE (traceRowBounds (bad[0], bad[1], bad[2], first, end));
    EXPECT_EQ (first, 99);
}

// A reading without its flag is missing whatever its value; every cost reading starts not
// computed, and the slots reach both halves of the block.
TEST (EngineReadings, ReadingsAndSlots)
{
    Reading r;
    EXPECT_EQ (r.status, readingNotComputed);
    EXPECT_TRUE (std::isnan (r.value));
    EXPECT_FALSE (r.present());
    r.value = 3.0;
    EXPECT_FALSE (r.present());
    EXPECT_TRUE (Reading::of (2.5, 7).present());
    EXPECT_EQ (Reading::of (2.5, 7).extra, 7u);
    EXPECT_EQ (Reading::missing (readingNothingFound).status, readingNothingFound);

    CostReadings c;
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (c[static_cast<CostSlot> (s)].status, readingNotComputed) << s;
    c[worstSectionValue] = Reading::of (1.5, 3);
    c[saturationRatioTwo] = Reading::of (-2.0);
    EXPECT_EQ (c.head[6].extra, 3u);
    EXPECT_EQ (c.tail[3].value, -2.0);
    // Storing the worst value does not name a section; the index is a field of its own.
    EXPECT_EQ (c.worstSection, -1);

    DeliveryStats d;
    EXPECT_EQ (d.status, DeliveryStatus::notMade);
    d.mark (DeliveryStatus::failed, DeliveryReason::noTracePass);
    // The numbers behind the enumerators are pinned, so reordering either enum fails here.
    EXPECT_EQ (static_cast<std::uint8_t> (d.status), 2);
    EXPECT_EQ (static_cast<std::uint8_t> (d.reason), 8);
}
