/*
 * Checks the list of readings made from a search result: which rows appear, in what order, and how
 * their values read as text. Each test starts from the same hand-made block, in which one reading
 * is flagged as absent and one is NaN, and passes it through masterReadings. Rows are then judged
 * by their codes or by their rendered messages.
 */
#include "core/session/MasterReadings.h"

#include "core/messages/MessageIds.h"
#include "core/messages/MessageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
SearchEndResults block (std::uint8_t mode)
{
    SearchEndResults r;
    r.mode = mode;
    r.target = -14.0;
    r.ceiling = -1.0;
    r.headline[SearchEndResults::loudness] = { -14.04, 1 };
    r.headline[SearchEndResults::truePeak] = { -1.23, 1 };
    r.headline[SearchEndResults::loudnessRange] = { 6.1, 0 }; // not measured: no row
    // The flag is set but the value is NaN, so this row must be dropped because of the value
    // alone.
    r.headline[SearchEndResults::peakToLoudness] = { std::nan (""), 1 };
    r.headline[SearchEndResults::gainApplied] = { 3.04, 1 };
    return r;
}

std::vector<std::uint8_t> codes (const MasterReadings& m)
{
    std::vector<std::uint8_t> out;
    for (std::uint8_t i = 0; i < m.count; ++i)
        out.push_back (m.rows[i].code);
    return out;
}
} // namespace

TEST (MasterReadings, RowsComeInTheirOrderAndOnlyWithAFiniteValue)
{
    struct Case
    {
        std::uint8_t mode;
        std::vector<std::uint8_t> codes;
    };
    const Case cases[] = {
        { 0, { 0, 1, 26, 27, 28, 29, 30 } },
        { 4, { 0, 1, 26, 27, 28, 29, 30 } },
        { 14, { 0, 1, 27, 28, 29, 30 } }, // a curve-4 mode has no target row
    };
    for (const Case& c : cases)
    {
        const MasterReadings m = masterReadings (block (c.mode), 5, 1);
        EXPECT_EQ (codes (m), c.codes) << int (c.mode);
        for (std::uint8_t i = 0; i < m.count; ++i)
            EXPECT_EQ (m.rows[i].message.id, messageId::value);
    }
}

TEST (MasterReadings, TheGainShowsItsSignAndTheCountsNoUnit)
{
    // The last two arguments come back as the last two rows, 5 and 1. The gain of 3.04 rounds to
    // 3.0 and gets a plus sign.
    const MasterReadings m = masterReadings (block (0), 5, 1);
    ASSERT_EQ (m.count, 7);
    EXPECT_EQ (renderMessage (m.rows[0].message, 0), "\u221214.0\u00a0LUFS");
    EXPECT_EQ (renderMessage (m.rows[4].message, 0), "+3.0\u00a0dB");
    EXPECT_EQ (renderMessage (m.rows[5].message, 0), "5");
    EXPECT_EQ (renderMessage (m.rows[6].message, 0), "1");
}

TEST (MasterReadings, NoMoreThanNineRows)
{
    // The block gives seven rows already, so five more would make twelve. Calls made once the
    // table is full must leave the count at capacity, and code 40 in rows[8] shows that the last
    // place is still used.
    MasterReadings m = masterReadings (block (0), 5, 1);
    for (int i = 0; i < 5; ++i)
        masterReadingRow (m, 40, { 1.0 * i, 1 }, MessageUnit::db);
    EXPECT_EQ (m.count, MasterReadings::capacity);
    EXPECT_EQ (m.rows[8].code, 40);
}
