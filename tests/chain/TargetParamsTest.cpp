/*
 * Checks that the target table reads the same by two routes: readTargetParams, which goes through
 * the engine tuning by row index, and the rows bound by config::load. Two rows are also compared
 * with written numbers, so an error common to both routes would still show. The rest covers the
 * lookup by key and the loudness modes, whose families are ranges of codes.
 */
#include "core/chain/LoudnessModes.h"
#include "core/chain/TargetParams.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session;
using config::LoudnessMode;

namespace
{
// Loaded at the first call and kept until the program ends, so the returned reference stays valid
// and later tests do not load again.
const config::Loaded& loaded()
{
    static const config::Loaded l = config::load();
    return l;
}
} // namespace

TEST (TargetParams, EveryRowAgreesWithTheBoundRows)
{
    const auto& t = *engineTuning();
    const auto& rows = loaded().rows;
    // These must be ASSERT and not EXPECT: the loop runs to targetCount but also indexes rows, so
    // with unequal sizes it would read past the end.
    ASSERT_TRUE (loaded().bound());
    ASSERT_EQ (t.targetCount, 32);
    ASSERT_EQ (rows.size(), 32u);

    for (TargetRowIndex i = 0; i < t.targetCount; ++i)
    {
        SCOPED_TRACE (rows[i].key);
        const auto p = readTargetParams (t, i);
        const auto& r = rows[i];
        EXPECT_EQ (std::string (p.key), r.key);
        EXPECT_EQ (p.targetClass, r.targetClass);
        // The comparison is exact on purpose. Both routes have to arrive at the same double from
        // the same written decimal, so no tolerance is needed.
        EXPECT_EQ (p.lufs.toDouble(), r.lufs);
        EXPECT_EQ (p.tp.toDouble(), r.tp);
        EXPECT_EQ (p.monoBass.toDouble(), r.monoBass);
        EXPECT_EQ (p.hpfFloor.toDouble(), r.hpfFloor);
        EXPECT_EQ (p.hpfSlopeDbPerOct, r.hpfSlopeDbPerOct);
        EXPECT_EQ (p.noteLossDb.toDouble(), r.noteLossDb);
        EXPECT_EQ (p.bitDepth, r.bitDepth);
        EXPECT_EQ (p.sampleRate, r.sampleRate);
        EXPECT_EQ (p.noClipper, r.noClipper);
        EXPECT_EQ (p.vinyl, r.vinyl);
        EXPECT_EQ (static_cast<int> (p.loudnessMode), r.loudnessMode);
        EXPECT_EQ (p.lowDb.present, r.lowDb.has_value());
        // The optional may be read only when it holds a value; that both sides agree on its
        // presence is checked just before.
        if (r.lowDb)
        {
            EXPECT_EQ (p.lowDb.value.toDouble(), *r.lowDb);
        }
        EXPECT_EQ (p.glueByTarget.present, r.key == "cd");
        // Looking up a row's key must lead back to the same index, which also fails if two rows
        // share a key.
        EXPECT_EQ (t.targetIndexOf (r.key), std::optional<TargetRowIndex> (i));
    }
    EXPECT_EQ (t.defaultRow, 28);
}

TEST (TargetParams, RowCdKeepsTheWrittenDecimals)
{
    const auto p = readTargetParams (*engineTuning(), 23);
    EXPECT_EQ (p.key, "cd");
    // A decimal is kept as an integer and a number of places: -90 with scale 1 is -9.0, and -3
    // with scale 1 is -0.3. The trailing zero survives, as -9.0 is not shortened to -9 with scale
    // 0.
    EXPECT_EQ (p.lufs.mantissa, -90);
    EXPECT_EQ (p.lufs.scale, 1);
    EXPECT_EQ (p.tp.mantissa, -3);
    EXPECT_EQ (p.tp.scale, 1);
    EXPECT_EQ (p.sampleRate, 44100);
    EXPECT_EQ (p.bitDepth, 16);
    EXPECT_EQ (p.targetClass, 2);
    EXPECT_EQ (p.loudnessMode, LoudnessMode::manual);
    ASSERT_TRUE (p.glueByTarget.present);
    EXPECT_EQ (p.glueByTarget.value.toDouble(), 2.6);
}

TEST (TargetParams, RowLpIsAVinylCutWithoutClipper)
{
    const auto p = readTargetParams (*engineTuning(), 3);
    EXPECT_EQ (p.key, "lp");
    EXPECT_TRUE (p.noClipper);
    EXPECT_TRUE (p.vinyl);
    // The value is meaningful only if present, so the test stops here when it is missing.
    ASSERT_TRUE (p.lowDb.present);
    EXPECT_EQ (p.lowDb.value.toDouble(), 0.5);
    EXPECT_EQ (p.hpfSlopeDbPerOct, 12);
    EXPECT_EQ (p.monoBass.toDouble(), 150.0);
    EXPECT_EQ (p.tp.toDouble(), -3.0);
}

TEST (TargetParams, KeysMatchExactly)
{
    const auto& t = *engineTuning();
    // A key that is one letter short, one letter long or different in case finds nothing, so
    // neither prefixes nor case folding may creep into the lookup.
    const struct { const char* key; std::optional<TargetRowIndex> row; } cases[] = {
        { "maxNuke", 31 }, { "MaxNuke", std::nullopt }, { "maxNuk", std::nullopt },
        { "", std::nullopt }, { "maxNukeX", std::nullopt }, { "allStreaming", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (t.targetIndexOf (c.key), c.row) << c.key;
}

TEST (LoudnessModes, FamiliesByCode)
{
    // The codes are the edges of each family: 1 to 4 are max modes and 5 to 16 curve modes, of
    // which 9 to 12 are curve3 and 13 to 16 curve4. Code 9 is thus both a curve and a curve3 mode,
    // while 0, 17 and 255 belong to no family.
    const struct { int code; bool max, curve, curve3, curve4; } cases[] = {
        { 0, false, false, false, false }, { 1, true, false, false, false },
        { 4, true, false, false, false },  { 5, false, true, false, false },
        { 9, false, true, true, false },   { 12, false, true, true, false },
        { 13, false, true, false, true },  { 16, false, true, false, true },
        { 17, false, false, false, false }, { 255, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        const auto m = static_cast<LoudnessMode> (c.code);
        EXPECT_EQ (isMaxMode (m), c.max) << c.code;
        EXPECT_EQ (isCurveMode (m), c.curve) << c.code;
        EXPECT_EQ (isCurve3Mode (m), c.curve3) << c.code;
        EXPECT_EQ (isCurve4Mode (m), c.curve4) << c.code;
    }
}

TEST (LoudnessModes, TextsMatchExactly)
{
    EXPECT_EQ (loudnessModeOf ("maxClean"), LoudnessMode::maxClean);
    EXPECT_EQ (loudnessModeOf ("curve4Nuke"), LoudnessMode::curve4Nuke);
    // Text that is not recognised gives manual and no error, so a misspelt mode passes unnoticed
    // at this point.
    EXPECT_EQ (loudnessModeOf ("maxclean"), LoudnessMode::manual);
    EXPECT_EQ (loudnessModeOf (""), LoudnessMode::manual);
}
