/*
 * Checks which table requests are accepted for a source, how table kinds map to column counts and
 * item kinds, and the computed rows of the dither floor. Request tests change one valid request
 * and compare the returned status; floor tests read a flat array of three values per row:
 * frequency, level in decibels and a reason code. The expected levels are worked out here from the
 * flat level and the shaping filter instead of being stored as constants.
 */
#include "core/analysis/AnalysisTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace vantrel::session;

namespace
{
// Ten seconds of stereo with key 77; the request cases use these numbers, such as key 78 for a
// mismatch and half the rate, 24000 Hz, as the upper limit for the low end.
constexpr TableSourceFormat stereo48k { 2, 48000, 480000, 77 };

// Starts from a request for the whole source with its matching key and leaves the other members at
// their defaults, so a case states just what it changes.
AnalysisTableRequest sourceRequest (AnalysisTableKind kind)
{
    AnalysisTableRequest r;
    r.kind = kind;
    r.key = stereo48k.sourceKey;
    r.start = 0;
    r.end = stereo48k.frames;
    return r;
}
} // namespace

TEST (AnalysisTable, RequestChecks)
{
    using K = AnalysisTableKind;
    struct Case
    {
        const char* what;
        AnalysisTableRequest request;
        std::uint8_t status;
    };
    auto with = [] (K kind, auto change)
    {
        AnalysisTableRequest r = sourceRequest (kind);
        change (r);
        return r;
    };
    // Status 0 accepts; 8 marks members that do not fit together, 6 a wrong key, 5 a point count
    // outside 1 to 2048, 4 a bad range and 3 an empty one. A request can break a rule for one kind
    // and not for another: key 0 gives 6 for a source table but 8 for a master table, key 5 passes
    // for a master although the source has 77, and a master record ignores its points.
    const Case cases[] = {
        { "whole source", sourceRequest (K::clipRuns), 0 },
        { "crossover 100", with (K::clipRuns, [] (auto& r) { r.crossover = 100.0; }), 8 },
        { "crossover 100 on a master trace", with (K::limiter, [] (auto& r) { r.crossover = 100.0; r.master = 3; }), 8 },
        { "crossover 150", with (K::lowEndLevels, [] (auto& r) { r.crossover = 150.0; }), 0 },
        { "kind 15", with (K::clipRuns, [] (auto& r) { r.kind = static_cast<K> (15); }), 8 },
        { "selector 2", with (K::clipRuns, [] (auto& r) { r.selector = 2; }), 8 },
        { "lowest NaN", with (K::clipRuns, [] (auto& r) { r.lowest = NAN; }), 8 },
        { "master on a source kind", with (K::clipRuns, [] (auto& r) { r.master = 3; }), 8 },
        { "master table without key", with (K::glue, [] (auto& r) { r.master = 3; r.key = 0; }), 8 },
        { "master table without master", with (K::glue, [] (auto&) {}), 8 },
        { "master record takes any points", with (K::masterRecord, [] (auto& r) { r.master = 3; r.points = 0; }), 0 },
        { "master momentary", with (K::momentaryLoudness, [] (auto& r) { r.master = 3; r.key = 5; }), 0 },
        { "key mismatch", with (K::clipRuns, [] (auto& r) { r.key = 78; }), 6 },
        { "key 0", with (K::clipRuns, [] (auto& r) { r.key = 0; }), 6 },
        { "points 0", with (K::clipRuns, [] (auto& r) { r.points = 0; }), 5 },
        { "points 2049", with (K::clipRuns, [] (auto& r) { r.points = 2049; }), 5 },
        { "points 2048", with (K::clipRuns, [] (auto& r) { r.points = 2048; }), 0 },
        { "end beyond", with (K::clipRuns, [] (auto& r) { r.end = stereo48k.frames + 1; }), 4 },
        { "end before start", with (K::clipRuns, [] (auto& r) { r.start = 10; r.end = 5; }), 4 },
        { "start equals end", with (K::clipRuns, [] (auto& r) { r.start = 10; r.end = 10; }), 3 },
        { "low end above half the rate", with (K::lowEndLevels, [] (auto& r) { r.highest = 24001.0; }), 4 },
        { "low end part of the source", with (K::lowEndSideShare, [] (auto& r) { r.start = 1; }), 4 },
        { "dither floor from 0 Hz", with (K::ditherFloor, [] (auto& r) { r.lowest = 0.0; }), 4 },
        { "dither floor upside down", with (K::ditherFloor, [] (auto& r) { r.lowest = 300.0; }), 4 },
        { "dither floor", with (K::ditherFloor, [] (auto& r) { r.highest = 20000.0; }), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (checkTableRequest (c.request, stereo48k), c.status) << c.what;
}

TEST (AnalysisTable, KindMappings)
{
    EXPECT_EQ (tableColumns (AnalysisTableKind::sourceLevels), 13u);
    EXPECT_EQ (tableColumns (AnalysisTableKind::masterRecord), 0u);
    EXPECT_EQ (tableColumns (AnalysisTableKind::ditherFloor), 3u);
    EXPECT_EQ (tableItemKind (AnalysisTableKind::lowEndSideShare), AnalysisKind::lowEnd120);
    EXPECT_EQ (tableItemKind (AnalysisTableKind::stereoColumns), AnalysisKind::stereo);
}

TEST (AnalysisTable, FlatDitherFloorOfSixteenBits)
{
    const DitherFloorSettings s { 16, true, 0, 48000.0, 48000.0 };
    const auto rows = ditherFloorRows (s, 64, 20.0, 30000.0);
    // 64 rows of three values, so row i starts at 3 * i; the same stride is used in all the floor
    // tests.
    ASSERT_EQ (rows.size(), 64u * 3);
    const double expected = 10.0 * std::log10 (std::ldexp (1.0, -46)); // -138.47 dB
    // Tests the expected value itself: 46 halvings of power at 3.0103 dB each are 138.47 dB.
    EXPECT_NEAR (expected, -138.47, 0.005);
    EXPECT_EQ (rows[0], 20.0);
    EXPECT_EQ (rows[63 * 3], 30000.0);
    for (std::size_t i = 0; i < 64; ++i)
    {
        // The requested range runs to 30000 Hz, past half of 48000. Rows beyond that limit stay in
        // the table, so the row count is kept, but carry NaN and reason 3 in place of a level.
        if (rows[i * 3] <= 24000.0)
        {
            EXPECT_NEAR (rows[i * 3 + 1], expected, 1e-9) << rows[i * 3];
            EXPECT_EQ (rows[i * 3 + 2], 0.0);
        }
        else
        {
            EXPECT_TRUE (std::isnan (rows[i * 3 + 1])) << rows[i * 3];
            EXPECT_EQ (rows[i * 3 + 2], 3.0);
        }
    }
}

TEST (AnalysisTable, TwoTapShapedFloorFollowsItsFilter)
{
    const DitherFloorSettings s { 16, true, 1, 48000.0, 48000.0 };
    const auto rows = ditherFloorRows (s, 32, 10.0, 20000.0);
    const double h = std::ldexp (1.0, -46);
    for (std::size_t i = 0; i < 32; ++i)
    {
        const double w = 2.0 * M_PI * rows[i * 3] / 48000.0;
        const std::complex<double> z = std::polar (1.0, -w);
        // std::norm is the squared magnitude, so this is a power gain and multiplies the flat
        // level before the logarithm. The coefficients 1, -1.5 and 0.5 add up to zero, so the gain
        // vanishes at 0 Hz and the range has to start above it.
        const double gain = std::norm (1.0 - 1.5 * z + 0.5 * z * z);
        EXPECT_NEAR (rows[i * 3 + 1], 10.0 * std::log10 (h * gain), 1e-6) << rows[i * 3];
    }
    EXPECT_LT (rows[1], rows[31 * 3 + 1]) << "the shaper moves the noise up from DC";
}

TEST (AnalysisTable, DitherFloorWithoutABitDepthHasNoSignal)
{
    // A bit depth of 0 still gives the requested rows, each with NaN and reason 7, which keeps
    // this case apart from the 3 used beyond half the rate.
    const auto rows = ditherFloorRows ({ 0, true, 0, 48000.0, 48000.0 }, 4, 20.0, 200.0);
    ASSERT_EQ (rows.size(), 12u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (std::isnan (rows[i * 3 + 1]));
        EXPECT_EQ (rows[i * 3 + 2], 7.0);
    }
}
