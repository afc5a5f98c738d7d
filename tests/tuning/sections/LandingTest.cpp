/*
 * Pins how the landing section of the tuning text binds: which values the built-in text yields,
 * which problems an edited text reports, and what a record holds when a read fails. Most tests
 * pass named cases to one helper, each case pairing line edits with the expected problems as
 * reason and path. Tests that need stored values or text positions bind an edited text themselves
 * and look into the result. The last test calls the word parser and the probe limit directly. No
 * state is shared between tests, so they can run in any order.
 */
#include "TuningTextEdits.h"

#include "core/tuning/sections/CeilingApproach.h"
#include "core/tuning/sections/LandingTuning.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;
using namespace vantrel::session::config::tuningedits;

namespace
{
// Fixes the section name for the case lists below. Paths in the expected problems are still
// written in full, from "landing" on, and an empty list means that the edit has to be accepted.
void expectLandingCases (const std::vector<SectionCase>& cases)
{
    expectSectionCases ("landing", cases);
}
} // namespace

// The values checked here are also the starting point of the edit cases further down. A case that
// changes one key relies on the others: quietDb set to 8 breaks the order only because middleDb
// stands at 7. When a built-in value changes, check those cases as well.
TEST (Landing, BuiltinSectionBindsAndIsKept)
{
    const Loaded loaded = load();
    // Only problems under landing fail this test; a problem in another section passes through
    // unnoticed here.
    for (const Problem& p : loaded.problems)
        EXPECT_FALSE (isUnder (p.path, "landing")) << p.name << " " << p.path;

    const LandingTuning& l = loaded.tuning.landing;
    // EXPECT_EQ compares doubles exactly. That works for values such as 0.1 because the literal
    // and the parsed text round to the same double; it would stop working if a value were
    // converted or computed on its way into the record.
    EXPECT_EQ (l.passes, 12);
    EXPECT_EQ (l.toleranceLu, 0.1);
    EXPECT_EQ (l.truePeakAimDb, 0.05);
    EXPECT_TRUE (l.onSourceGate);
    EXPECT_EQ (l.limiterSlopeBelow, 0.2);
    EXPECT_EQ (l.limiterSlopeSpacingDb, 0.5);
    EXPECT_EQ (l.preLimiterCacheMb, 256);

    EXPECT_EQ (l.limiterBudget.quietDb, 4.0);
    EXPECT_EQ (l.limiterBudget.middleDb, 7.0);
    EXPECT_EQ (l.limiterBudget.loudDb, 7.5);
    // The parentheses around the array are needed: the preprocessor would otherwise split the
    // macro argument at the commas between the braces.
    EXPECT_EQ (l.limiterBudget.middleLufs, (std::array<double, 2> { -10.0, -8.0 }));

    EXPECT_EQ (l.max.ceilingLufs, -5.0);
    EXPECT_EQ (l.max.floorLufs, -14.0);
    EXPECT_EQ (l.max.budgetResolutionDb, 0.25);
    // The four budgets rise from clean to nuke, 0.5, 1.75, 3 and 7, and the order cases in
    // MaxModes edit one of them against its neighbours.
    EXPECT_EQ (l.max.clean.budgetDb, 0.5);
    EXPECT_EQ (l.max.dense.budgetDb, 1.75);
    EXPECT_EQ (l.max.extreme.budgetDb, 3.0);
    EXPECT_EQ (l.max.nuke.budgetDb, 7.0);

    EXPECT_EQ (l.curve.limiterA, 1.3);
    EXPECT_EQ (l.curve.saturationKnobDb, 6.0);
    EXPECT_EQ (l.curve.minLever, 0.05);
    EXPECT_EQ (l.curve.renders, 3);
    EXPECT_EQ (l.curve.passes, 6);
    EXPECT_EQ (l.curve.clean.lever, -0.59);
    EXPECT_EQ (l.curve.dense.gainSlope, 0.8);
    EXPECT_EQ (l.curve.extreme.priorU, 1.24);
    EXPECT_EQ (l.curve.nuke.cutMaxDb, 2.0);
    EXPECT_EQ (l.curve.nuke.gainSlope, 0.114);

    EXPECT_EQ (l.curve3.needA, -0.6);
    EXPECT_EQ (l.curve3.needB, 0.73);
    EXPECT_EQ (l.curve3.cutMaxDb, 40.0);
    EXPECT_EQ (l.curve3.cutColumnMs, 0.5);
    EXPECT_EQ (l.curve3.glueFloor, 0.25);
    EXPECT_EQ (l.curve3.softToleranceDb, 0.3);
    EXPECT_EQ (l.curve3.leverPrior, -1.0);
    EXPECT_EQ (l.curve3.minLever, 0.05);
    EXPECT_EQ (l.curve3.renders, 5);
    EXPECT_EQ (l.curve3.passes, 6);

    EXPECT_EQ (l.rule4.asIsLimiterMaxDb, 1.0);
    EXPECT_EQ (l.rule4.targetLambdaMax, 0.95);
    EXPECT_EQ (l.rule4.targetDamageMin, 0.25);
    EXPECT_EQ (l.rule4.quietLimiterMaxDb, 2.0);
    EXPECT_EQ (l.rule4.ceilingApproach, CeilingApproach::hybrid);
    // 5 is both the top of the general range and the limit for hybrid. Switching the built-in text
    // to secant or aimed therefore needs a lower probe count in the same edit.
    EXPECT_EQ (l.rule4.ceilingApproachProbes, 5);
    EXPECT_EQ (l.rule4.ceilingApproachWithinLu, 0.05);
    EXPECT_EQ (l.rule4.clean.lambda, 0.9);
    EXPECT_EQ (l.rule4.clean.pumpCapDb, 0.25);
    EXPECT_EQ (l.rule4.dense.limiterPushDb, 0.4);
    EXPECT_EQ (l.rule4.dense.damageMax, 0.75);
    EXPECT_EQ (l.rule4.extreme.ceilingLufs, -7.0);
    EXPECT_EQ (l.rule4.extreme.asIsAtLufs, -7.0);
    EXPECT_EQ (l.rule4.extreme.pumpCapDb, 0.25);
}

// Describes a record before any text is bound. The pump caps start as NaN and not as 0, so an
// unbound cap can be told from any number that was read. NaN is unequal even to itself, which is
// why these checks use std::isnan and not EXPECT_EQ.
TEST (Landing, UnboundRecordIsZeroWholeAndNaNPumpCaps)
{
    const LandingTuning l;
    EXPECT_EQ (l.passes, 0);
    EXPECT_FALSE (l.onSourceGate);
    EXPECT_EQ (l.max.nuke.budgetDb, 0.0);
    EXPECT_EQ (l.rule4.ceilingApproach, CeilingApproach::whole);
    EXPECT_TRUE (std::isnan (l.rule4.clean.pumpCapDb));
    EXPECT_TRUE (std::isnan (l.rule4.dense.pumpCapDb));
    EXPECT_TRUE (std::isnan (l.rule4.extreme.pumpCapDb));

    // A cap that fails to bind stays NaN; the other modes keep theirs.
    const BoundText bound = bindTuningText (editedTuning ({ set ("landing.rule4.dense", "pumpCapDb", "25") }));
    EXPECT_TRUE (std::isnan (bound.tuning.landing.rule4.dense.pumpCapDb));
    EXPECT_EQ (bound.tuning.landing.rule4.clean.pumpCapDb, 0.25);
}

// An integer key looks at how the number is written and not just at its value: 12.0 is refused for
// passes although it equals the built-in 12. The bounds are inclusive, so 12 binds and 13 does
// not. For preLimiterCacheMb 0 is an accepted value, whereas toleranceLu has to be at least 0.001.
TEST (Landing, TopLevelKeys)
{
    // Replacing limiterBudget by a number takes two edits, since TOML does not allow one name to
    // be both a table and a plain value. A table that is missing or of the wrong type gives one
    // problem at its own path and none for the keys it should have held.
    expectLandingCases ({
        { "passes as a decimal", { set ("landing", "passes", "12.0") }, { "WrongType landing.passes" } },
        { "passes 13", { set ("landing", "passes", "13") }, { "OutOfRange landing.passes" } },
        { "passes 1", { set ("landing", "passes", "1") }, {} },
        { "tolerance at its floor", { set ("landing", "toleranceLu", "0.001") }, {} },
        { "tolerance 0", { set ("landing", "toleranceLu", "0") }, { "OutOfRange landing.toleranceLu" } },
        { "gate as text", { set ("landing", "onSourceGate", "\"true\"") }, { "WrongType landing.onSourceGate" } },
        { "cache 4097 MiB", { set ("landing", "preLimiterCacheMb", "4097") }, { "OutOfRange landing.preLimiterCacheMb" } },
        { "no cache", { set ("landing", "preLimiterCacheMb", "0") }, {} },
        { "no slope spacing", { drop ("landing", "limiterSlopeSpacingDb") }, { "Missing landing.limiterSlopeSpacingDb" } },
        { "an unknown key", { set ("landing", "extra", "1") }, { "UnknownKey landing.extra" } },
        { "budget not a table", { drop ("landing.limiterBudget"), set ("landing", "limiterBudget", "4") },
          { "WrongType landing.limiterBudget" } },
        { "no curve3", { drop ("landing.curve3") }, { "Missing landing.curve3" } },
    });
}

// Budgets have to be multiples of 0.25: 4.75 is 19 steps and passes, 4.1 falls between 16 and 17
// steps. Range and step are judged separately, so 0.1 fails both while 0.75, three whole steps,
// fails only the range.
TEST (Landing, LimiterBudgetStepsAndOrder)
{
    const std::string table = "landing.limiterBudget";
    // Each budget is compared with its neighbour, equality passes, and the problem stands at the
    // upper key of the pair: quiet 8 over middle 7 is reported at middleDb. When middleDb fails to
    // read, quiet and loud are not compared in its place, so quiet 8 over loud 7.5 goes
    // unreported. Expected problems are listed in the order of the checks, which puts loudDb's
    // range before quietDb's step.
    expectLandingCases ({
        { "off the quarter step", { set (table, "quietDb", "4.1") }, { "NotOnStep landing.limiterBudget.quietDb" } },
        { "on the step as a decimal", { set (table, "quietDb", "4.75") }, {} },
        // The step test reads the written value again, after the range check has failed.
        { "below range and off step", { set (table, "quietDb", "0.1") },
          { "OutOfRange landing.limiterBudget.quietDb", "NotOnStep landing.limiterBudget.quietDb" } },
        { "below range on step", { set (table, "quietDb", "0.75") }, { "OutOfRange landing.limiterBudget.quietDb" } },
        { "step tests follow all three reads", { set (table, "quietDb", "4.1"), set (table, "loudDb", "61") },
          { "OutOfRange landing.limiterBudget.loudDb", "NotOnStep landing.limiterBudget.quietDb" } },
        { "no step test for a text", { set (table, "loudDb", "\"7.5\"") }, { "WrongType landing.limiterBudget.loudDb" } },
        { "quiet above middle", { set (table, "quietDb", "8") }, { "OutOfOrder landing.limiterBudget.middleDb" } },
        { "middle above loud", { set (table, "middleDb", "8") }, { "OutOfOrder landing.limiterBudget.loudDb" } },
        { "all three equal", { set (table, "quietDb", "7"), set (table, "loudDb", "7") }, {} },
        // A budget that failed to read takes no part in the order.
        { "order skips a failed read", { set (table, "quietDb", "8"), set (table, "middleDb", "0") },
          { "OutOfRange landing.limiterBudget.middleDb" } },
        { "falling loudness pair", { set (table, "middleLufs", "[-8, -10]") }, { "OutOfOrder landing.limiterBudget.middleLufs" } },
        { "one loudness", { set (table, "middleLufs", "[-10]") }, { "NotAPair landing.limiterBudget.middleLufs" } },
        { "loudness above 0", { set (table, "middleLufs", "[-10, 1]") }, { "OutOfRange landing.limiterBudget.middleLufs[1]" } },
    });
}

// Two order rules meet here. The loudness limits are compared only if both were read: a refused
// ceiling of -21 lies below the floor of -14, yet only its range is reported. The mode budgets are
// compared even after a failed read, so one mistake there can give two problems.
TEST (Landing, MaxModes)
{
    const std::string table = "landing.max";
    // A clean mode without its budget stands at 0, which is still below dense, so no order problem
    // follows. The off-step 3.1 must have been stored, because a 0 in extreme would fall below
    // dense's 1.75 and be reported too. For cleaner only false may be written; true is refused as
    // the default.
    expectLandingCases ({
        { "floor above ceiling", { set (table, "floorLufs", "-4") }, { "OutOfOrder landing.max.ceilingLufs" } },
        { "floor at ceiling", { set (table, "floorLufs", "-5") }, {} },
        { "ceiling out of range", { set (table, "ceilingLufs", "-21") }, { "OutOfRange landing.max.ceilingLufs" } },
        { "coarse resolution", { set (table, "budgetResolutionDb", "1.5") }, { "OutOfRange landing.max.budgetResolutionDb" } },
        { "dense below clean", { set (table, "dense", "{ budgetDb = 0.25 }") }, { "OutOfOrder landing.max.dense" } },
        { "dense equal to clean", { set (table, "dense", "{ budgetDb = 0.5 }") }, {} },
        { "nuke below extreme", { set (table, "nuke", "{ budgetDb = 2.75 }") }, { "OutOfOrder landing.max.nuke" } },
        // The order runs on what is stored: a missing dense stands at 0, below clean's 0.5, and
        // extreme's 3 is then compared with that 0.
        { "no dense", { drop (table, "dense") }, { "Missing landing.max.dense", "OutOfOrder landing.max.dense" } },
        { "dense not a table", { set (table, "dense", "1.75") }, { "WrongType landing.max.dense", "OutOfOrder landing.max.dense" } },
        { "clean without budget", { set (table, "clean", "{}") }, { "Missing landing.max.clean.budgetDb" } },
        { "budget off step", { set (table, "extreme", "{ budgetDb = 3.1 }") }, { "NotOnStep landing.max.extreme.budgetDb" } },
        // The refused budget stays at 0, so it also falls below extreme's.
        { "budget too large", { set (table, "nuke", "{ budgetDb = 61 }") },
          { "OutOfRange landing.max.nuke.budgetDb", "OutOfOrder landing.max.nuke" } },
        { "cleaner written true", { set (table, "clean", "{ budgetDb = 0.5, cleaner = true }") },
          { "WrittenDefault landing.max.clean.cleaner" } },
        { "cleaner written false", { set (table, "clean", "{ budgetDb = 0.5, cleaner = false }") }, {} },
        { "cleaner as a number", { set (table, "nuke", "{ budgetDb = 7.0, cleaner = 0 }") }, { "WrongType landing.max.nuke.cleaner" } },
        { "a fifth mode", { set (table, "ultra", "{ budgetDb = 9 }") }, { "UnknownKey landing.max.ultra" } },
    });
}

// A mode that is not in the text has no position of its own. Both problems it causes, the missing
// table and the broken order, therefore have to point at the enclosing landing.max table.
TEST (Landing, ProblemsOfAMissingModeStandAtTheMaxTable)
{
    const BoundText bound = bindTuningText (editedTuning ({ drop ("landing.max", "dense") }));
    const Value* max = config::testing::valueAt (bound.tree, { "landing", "max" });
    // ASSERT ends the test here, because the checks below read through this pointer. The size
    // check further down protects the indexing of mine in the same way.
    ASSERT_NE (max, nullptr);
    std::vector<BinderProblem> mine;
    for (const BinderProblem& p : bound.problems)
        if (isUnder (p.path, "landing"))
            mine.push_back (p);
    ASSERT_EQ (mine.size(), 2u);
    EXPECT_EQ (mine[0].position, max->position);
    EXPECT_EQ (mine[1].position, max->position);
    // The problem carries its reason as a plain integer, hence the cast. This is the second
    // problem, since the missing table is reported before the order is checked.
    EXPECT_EQ (mine[1].reason, static_cast<std::int32_t> (RefusalReason::OutOfOrder));
}

// The two curve tables share key names but not bounds: renders stops at 3 in curve and at 5 in
// curve3. A lever has to be negative, with -0.01 accepted and 0 refused. An integer is fine for a
// decimal key, as needA = -1 shows; the reverse, a decimal for an integer key, is refused. A
// missing nuke mode causes no order problem here, unlike in landing.max.
TEST (Landing, CurveTables)
{
    expectLandingCases ({
        { "an extra key in a mode", { set ("landing.curve.clean", "extra", "1") }, { "UnknownKey landing.curve.clean.extra" } },
        { "renders 4", { set ("landing.curve", "renders", "4") }, { "OutOfRange landing.curve.renders" } },
        { "passes below 3", { set ("landing.curve", "passes", "2") }, { "OutOfRange landing.curve.passes" } },
        { "lever 0", { set ("landing.curve.nuke", "lever", "0") }, { "OutOfRange landing.curve.nuke.lever" } },
        { "lever at its top", { set ("landing.curve.nuke", "lever", "-0.01") }, {} },
        { "no nuke mode", { drop ("landing.curve.nuke") }, { "Missing landing.curve.nuke" } },
        { "curve3 renders 6", { set ("landing.curve3", "renders", "6") }, { "OutOfRange landing.curve3.renders" } },
        { "curve3 step below 0.25", { set ("landing.curve3", "curveStepDb", "0.2") }, { "OutOfRange landing.curve3.curveStepDb" } },
        { "curve3 need as integer", { set ("landing.curve3", "needA", "-1") }, {} },
        { "curve3 missing its prior", { drop ("landing.curve3", "leverPrior") }, { "Missing landing.curve3.leverPrior" } },
    });
}

// The allowed probe count depends on another key. It has to lie in 1 to 5 and also within the
// limit of the chosen approach, so 2 probes pass for secant and fail for aimed, whose limit is 1.
// The problem is reported at the probe count and not at the approach.
TEST (Landing, Rule4ApproachAndProbes)
{
    const std::string table = "landing.rule4";
    // targetDamageMin has to be above 0, however little: 0.000000001 binds. The unknown nuke table
    // gives one problem at its own path, and the lambda inside it is not reported.
    expectLandingCases ({
        { "capital letter", { set (table, "ceilingApproach", "\"Hybrid\"") }, { "NotOneOf landing.rule4.ceilingApproach" } },
        { "approach as a number", { set (table, "ceilingApproach", "4") }, { "WrongType landing.rule4.ceilingApproach" } },
        { "secant with 3 probes", { set (table, "ceilingApproach", "\"secant\""), set (table, "ceilingApproachProbes", "3") },
          { "OutOfRange landing.rule4.ceilingApproachProbes" } },
        { "secant with 2 probes", { set (table, "ceilingApproach", "\"secant\""), set (table, "ceilingApproachProbes", "2") }, {} },
        { "aimed with 2 probes", { set (table, "ceilingApproach", "\"aimed\""), set (table, "ceilingApproachProbes", "2") },
          { "OutOfRange landing.rule4.ceilingApproachProbes" } },
        { "whole with 5 probes", { set (table, "ceilingApproach", "\"whole\"") }, {} },
        { "fill with 5 probes", { set (table, "ceilingApproach", "\"fill\"") }, {} },
        { "bisect with 5 probes", { set (table, "ceilingApproach", "\"bisect\"") }, {} },
        { "6 probes", { set (table, "ceilingApproachProbes", "6") }, { "OutOfRange landing.rule4.ceilingApproachProbes" } },
        // A refused approach leaves whole, which caps nothing beyond 1 to 5.
        { "refused approach, 3 probes", { set (table, "ceilingApproach", "\"Secant\""), set (table, "ceilingApproachProbes", "3") },
          { "NotOneOf landing.rule4.ceilingApproach" } },
        { "damage floor 0", { set (table, "targetDamageMin", "0") }, { "OutOfRange landing.rule4.targetDamageMin" } },
        { "damage floor tiny", { set (table, "targetDamageMin", "0.000000001") }, {} },
        { "damage limit above 4", { set ("landing.rule4.dense", "damageMax", "4.5") }, { "OutOfRange landing.rule4.dense.damageMax" } },
        { "a nuke table", { set (table, "nuke", "{ lambda = 0.7 }") },
          { "UnknownKey landing.rule4.nuke" } },
        { "no dense table", { drop ("landing.rule4.dense") }, { "Missing landing.rule4.dense" } },
    });
}

TEST (Landing, ApproachWordsAndProbeLimits)
{
    const struct
    {
        const char* text;
        CeilingApproach approach;
        // 0 stands for no limit of its own, which is why whole and fill accept the built-in 5
        // probes in the test above.
        std::int32_t limit;
    } approaches[] {
        { "whole", CeilingApproach::whole, 0 },   { "bisect", CeilingApproach::bisect, 5 }, { "secant", CeilingApproach::secant, 2 },
        { "aimed", CeilingApproach::aimed, 1 },   { "hybrid", CeilingApproach::hybrid, 5 }, { "fill", CeilingApproach::fill, 0 },
    };
    for (const auto& a : approaches)
    {
        EXPECT_EQ (parseCeilingApproach (a.text), a.approach) << a.text;
        EXPECT_EQ (ceilingApproachProbeLimit (a.approach), a.limit) << a.text;
    }
    // The whole word has to match: no trimming, no change of case, no shorter or longer form. Each
    // text is printed in quotes on failure so that a stray space or the empty text can be seen.
    for (const char* text : { "fill ", "", "Fill", " fill", "fil", "fills" })
        EXPECT_EQ (parseCeilingApproach (text), std::nullopt) << '"' << text << '"';
    // The explicit length of 5 keeps the zero character in the view. Built from the bare literal,
    // the view would end before it, hold "fill" and match.
    EXPECT_EQ (parseCeilingApproach (std::string_view ("fill\0", 5)), std::nullopt);
    // A number cast to the type still gets an answer, the same 0 as an approach without a limit.
    EXPECT_EQ (ceilingApproachProbeLimit (static_cast<CeilingApproach> (6)), 0);
}
