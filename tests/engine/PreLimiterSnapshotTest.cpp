/*
 * Checks when a stored pre-limiter pass may stand in for a new one. store ties settings,
 * measurement and totals to one engine, matches compares an engine and its settings with them, and
 * replayInto hands the figures back. Settings that act after the cache point may change without
 * spoiling the match.
 */
#include "core/engine/GainSearch.h"
#include "core/engine/MasterEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vantrel::session;

TEST (PreLimiterSnapshot, OnlySettingsAfterTheCachePointMayDiffer)
{
    auto engine = std::make_unique<MasterEngine>();
    auto other = std::make_unique<MasterEngine>();
    StageSettings stored;
    stored.glueRouting.glueMix = 0.7;
    PassMeasurement measurement;
    measurement.firstTrace.mean = 1.5;
    measurement.firstTrace.values = 42;
    PassTotals totals;
    totals.bandRows.resize (3);
    // A mark in the last row shows that the rows' contents come back, not just their number.
    totals.bandRows[2].band = 7;

    PreLimiterSnapshot snapshot;
    EXPECT_FALSE (snapshot.matches (*engine, stored));
    snapshot.store (*engine, stored, measurement, totals);
    EXPECT_TRUE (snapshot.matches (*engine, stored));
    // The settings are equal here, so the refusal rests on the engine alone.
    EXPECT_FALSE (snapshot.matches (*other, stored));

    using Change = std::function<void (StageSettings&)>;
    struct Case { const char* what; Change change; bool replays; };
    // peakClipper has fields on both sides of the cache point: cutDb and referenceDb may change,
    // betweenCutDb may not, so the struct cannot be compared as a whole.
    for (const Case& c : { Case { "probe gain", [] (StageSettings& s) { s.secondGainDb = 3.0; }, true },
                           Case { "limiter ceiling", [] (StageSettings& s) { s.limiter.ceilingDb = -2.0; }, true },
                           Case { "cut flag", [] (StageSettings& s) { s.limiter.peakCut = true; }, true },
                           Case { "cut depth", [] (StageSettings& s) { s.peakClipper.cutDb = 1.0; }, true },
                           Case { "cut offset", [] (StageSettings& s) { s.peakClipper.referenceDb = -4.0; }, true },
                           Case { "dither", [] (StageSettings& s) { s.dither.bits = 16; }, true },
                           Case { "input gain", [] (StageSettings& s) { s.inputGainDb = 1.0; }, false },
                           Case { "glue mix", [] (StageSettings& s) { s.glueRouting.glueMix = 0.6; }, false },
                           Case { "saturation drive", [] (StageSettings& s) { s.saturation.liftDb = 4.0f; }, false },
                           Case { "clipper depth", [] (StageSettings& s) { s.peakClipper.betweenCutDb = 1.0; }, false } })
    {
        // Each case starts from the stored settings, so its one change alone decides the answer.
        StageSettings next = stored;
        c.change (next);
        EXPECT_EQ (snapshot.matches (*engine, next), c.replays) << c.what;
    }

    PassMeasurement replayed;
    PassTotals replayedTotals;
    snapshot.replayInto (replayed, replayedTotals);
    EXPECT_EQ (replayed.firstTrace.mean, 1.5);
    EXPECT_EQ (replayed.firstTrace.values, 42u);
    ASSERT_EQ (replayedTotals.bandRows.size(), 3u);
    EXPECT_EQ (replayedTotals.bandRows[2].band, 7);
}
