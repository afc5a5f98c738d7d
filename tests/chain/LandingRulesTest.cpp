/*
 * Checks how the landing rules are read from a tuning document and adapted to an explicit target
 * or ceiling. readRule4 gives a mode's own rule, readLandingLimits gives the limits for any level
 * between the modes, and readLandingRules combines the two. NaN means "not set" on the way in and
 * "no rule" on the way out, so the tests look for it with isnan. Most tests read the built-in
 * tuning; the last reads two frozen documents with gaps, where a missing value must give NaN and
 * not a half-filled rule.
 */
#include "core/chain/CeilingApproachPlan.h"
#include "core/chain/LandingRules.h"
#include "core/chain/TargetLevels.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;
using config::CeilingApproach;
using config::LoudnessMode;

namespace vantrel::session::frozen
{
// Declared in the namespace of their definitions. The extern is needed because a const at
// namespace scope is otherwise private to its own source file.
extern const FrozenDoc landingGaps;
extern const FrozenDoc landingApproach;
} // namespace vantrel::session::frozen

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

NodeRef builtIn()
{
    return engineTuning()->tuning;
}
} // namespace

TEST (LandingRules, Rule4OfEachMode)
{
    // Empty options leave the family option at 2; the { 1, true } further down sets it to 1.
    const LandingRules dense = readRule4 (builtIn(), LoudnessMode::curve4Dense, {});
    EXPECT_EQ (dense.lambda, 0.8);
    EXPECT_EQ (dense.limiterPushDb, 0.4);
    EXPECT_EQ (dense.ceilingLufs, -9.0);
    EXPECT_EQ (dense.asIsAtLufs, -9.0);
    EXPECT_EQ (dense.pumpCapDb, 0.25);
    EXPECT_EQ (dense.damageMax, 0.75);
    EXPECT_EQ (dense.approach, CeilingApproach::hybrid);
    EXPECT_EQ (dense.approachProbes, 5);
    EXPECT_EQ (dense.approachWithinLu, 0.05);
    EXPECT_EQ (dense.gainOffsetDb, 0.0);
    EXPECT_EQ (dense.familyOption, 2);
    EXPECT_EQ (dense.ruleRead, 1);
    EXPECT_EQ (dense.ruleFlag, 1);
    EXPECT_EQ (dense.asIsLimiterMaxDb, 1.0);
    EXPECT_EQ (dense.asIsGainMaxDb, 1.0);
    // A mode's own rule has a ceiling but no target, and NaN tells readers of the rules so.
    EXPECT_TRUE (std::isnan (dense.targetLufs));

    EXPECT_EQ (readRule4 (builtIn(), LoudnessMode::curve4Clean, { 1, true }).familyOption, 1);
    EXPECT_EQ (readRule4 (builtIn(), LoudnessMode::curve4Extreme, {}).lambda, 0.77);

    // These modes have no rule. Options are passed all the same, to show that they do not bring
    // one in, and the gain offset is then 1.0 instead of 0.0.
    for (const auto mode : { LoudnessMode::curve4Nuke, LoudnessMode::maxClean, LoudnessMode::curve3Dense, LoudnessMode::manual })
    {
        const LandingRules none = readRule4 (builtIn(), mode, { 1, true });
        EXPECT_TRUE (std::isnan (none.lambda)) << int (mode);
        EXPECT_EQ (none.ruleRead, 0);
        EXPECT_EQ (none.gainOffsetDb, 1.0);
        EXPECT_EQ (none.approach, CeilingApproach::whole);
    }
}

TEST (LandingRules, LimitsBetweenTheFamilies)
{
    const struct
    {
        // Between two modes the limits are interpolated by level. -10 lies midway between clean at
        // -11 and dense at -9, so lambda is (0.9 + 0.8) / 2 = 0.85. Above the loudest mode they
        // stay flat. At -14 the line would give a lambda of 1.05, a push of -0.1 and a damage of
        // 0.125, which are held at 0.95, 0.1 and 0.25.
        double level, lambda, push, damage;
    } cases[] = {
        { -10.0, 0.85, 0.3, 0.625 },
        { -8.0, 0.785, 0.5, 0.875 },
        { -6.0, 0.77, 0.6, 1.0 },
        { -7.0, 0.77, 0.6, 1.0 },
        { -11.0, 0.9, 0.2, 0.5 },
        { -14.0, 0.95, 0.1, 0.25 }, // extrapolated below clean, then held at the target limits
    };
    for (const auto& c : cases)
    {
        const LandingLimits l = readLandingLimits (builtIn(), c.level);
        EXPECT_NEAR (l.lambda, c.lambda, 1e-12) << c.level;
        EXPECT_NEAR (l.limiterPushDb, c.push, 1e-12) << c.level;
        EXPECT_NEAR (l.damageMax, c.damage, 1e-12) << c.level;
    }
    const LandingLimits none = readLandingLimits (builtIn(), unset);
    EXPECT_TRUE (std::isnan (none.lambda) && std::isnan (none.limiterPushDb) && std::isnan (none.damageMax));
}

TEST (LandingRules, BelowTheCeilings)
{
    // The comparison is strict, so a level of exactly -11 is not below. NaN and minus infinity
    // count as no level, not as a very quiet one.
    EXPECT_TRUE (belowRule4Ceilings (builtIn(), -11.01));
    EXPECT_FALSE (belowRule4Ceilings (builtIn(), -11.0));
    EXPECT_FALSE (belowRule4Ceilings (builtIn(), unset));
    EXPECT_FALSE (belowRule4Ceilings (builtIn(), -std::numeric_limits<double>::infinity()));
}

TEST (LandingRules, RulesForAnExplicitTarget)
{
    const LandingRules quiet = readLandingRules (builtIn(), LoudnessMode::curve4Clean, {}, -14.0, unset);
    EXPECT_NEAR (quiet.lambda, 0.95, 1e-12);
    EXPECT_NEAR (quiet.limiterPushDb, 0.1, 1e-12);
    EXPECT_NEAR (quiet.damageMax, 0.25, 1e-12);
    EXPECT_EQ (quiet.ceilingLufs, -14.0);
    EXPECT_EQ (quiet.targetLufs, -14.0);
    // The as-is level lies 0.1 LU under the target, so a source that misses the target by less
    // still counts as being there.
    EXPECT_NEAR (quiet.asIsAtLufs, -14.1, 1e-12);
    EXPECT_EQ (quiet.quiet, 1);
    EXPECT_EQ (quiet.quietLimiterMaxDb, 2.0);

    const LandingRules loud = readLandingRules (builtIn(), LoudnessMode::curve4Dense, {}, -10.0, -9.5);
    EXPECT_NEAR (loud.lambda, 0.85, 1e-12);
    // -10 is above the lowest mode ceiling of -11, so this target is not treated as quiet.
    EXPECT_EQ (loud.quiet, 0);
    EXPECT_EQ (loud.ceilingLufs, -9.5) << "a given ceiling replaces the target's";

    const LandingRules ceilingOnly = readLandingRules (builtIn(), LoudnessMode::curve4Dense, {}, unset, -9.5);
    // Without a target the mode keeps its own lambda of 0.8. Interpolating at the given ceiling of
    // -9.5 would have given 0.825.
    EXPECT_EQ (ceilingOnly.lambda, 0.8);
    EXPECT_EQ (ceilingOnly.ceilingLufs, -9.5);
    EXPECT_TRUE (std::isnan (ceilingOnly.targetLufs));
    EXPECT_EQ (ceilingOnly.floorLufs, -14.0) << "a ceiling above the floor leaves it";

    // A ceiling under the floor takes the floor down with it: the approach climbs from there.
    const LandingRules underFloor = readLandingRules (builtIn(), LoudnessMode::curve4Dense, {}, -11.0, -17.5);
    EXPECT_EQ (underFloor.ceilingLufs, -17.5);
    EXPECT_EQ (underFloor.floorLufs, -17.5);
    // The gain from -28 up to the lowered floor is 10.5 dB. With the floor still at -14 it would
    // be 14 dB and the first pass would start over the ceiling.
    EXPECT_EQ (floorGain (underFloor, -28.0), 10.5);

    // A target does not supply limits to a mode that has no rule of its own.
    EXPECT_TRUE (std::isnan (readLandingRules (builtIn(), LoudnessMode::curve4Nuke, {}, -14.0, unset).lambda));
}

TEST (LandingRules, OwnLevels)
{
    const struct
    {
        // Both ranges include their ends: -40 to 0 for the loudness and -20 to 0 for the peak,
        // with -0.0 equal to 0. One NaN puts the pair out of range, yet anyLevelSet is true as
        // soon as one of the two is given.
        double lufs, tp;
        bool inRange, anySet;
    } cases[] = {
        { -41.0, -1.0, false, true }, { -14.0, -0.0, true, true }, { unset, -1.0, false, true },
        { -14.0, unset, false, true },  { -40.0, -20.0, true, true }, { 0.0, 0.0, true, true },
        { 0.1, -1.0, false, true },   { -14.0, -20.5, false, true }, { unset, unset, false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (targetLevelsInRange (c.lufs, c.tp), c.inRange) << c.lufs << " " << c.tp;
        EXPECT_EQ (anyLevelSet (c.lufs, c.tp), c.anySet) << c.lufs << " " << c.tp;
    }
}

TEST (LandingRules, MissingKeysReadAsNaN)
{
    const NodeRef gaps = NodeRef::root (&frozen::landingGaps);
    // Clean has its three rule values, but the approach is not a text: no rule.
    const LandingRules clean = readRule4 (gaps, LoudnessMode::curve4Clean, {});
    EXPECT_TRUE (std::isnan (clean.lambda));
    EXPECT_TRUE (std::isnan (clean.pumpCapDb));
    EXPECT_TRUE (std::isnan (clean.asIsAtLufs));
    EXPECT_EQ (clean.asIsLimiterMaxDb, 1.0) << "a text keeps the default";
    // Dense lacks its push, extreme has a lambda of 0.
    EXPECT_TRUE (std::isnan (readRule4 (gaps, LoudnessMode::curve4Dense, {}).lambda));
    EXPECT_TRUE (std::isnan (readRule4 (gaps, LoudnessMode::curve4Extreme, {}).lambda));
    EXPECT_TRUE (std::isnan (readLandingLimits (gaps, -10.0).lambda));
    EXPECT_TRUE (std::isnan (readLandingRules (gaps, LoudnessMode::curve4Clean, {}, -14.0, unset).lambda));
    // This still answers true although none of the three modes gave a complete rule above.
    EXPECT_TRUE (belowRule4Ceilings (gaps, -11.5));

    // A tuning without a landing table at all.
    const NodeRef none = NodeRef::root (&frozen::landingApproach).child ("nothing");
    // The child asked for does not exist. Reading from the empty reference must give NaN or false
    // and not fail.
    EXPECT_TRUE (std::isnan (readRule4 (none, LoudnessMode::curve4Clean, {}).lambda));
    EXPECT_TRUE (std::isnan (readLandingLimits (none, -10.0).damageMax));
    EXPECT_FALSE (belowRule4Ceilings (none, -20.0));

    // A secant approach is held to its two probes, a probe count is cut to a whole number, and a
    // target needs the tolerance the document lacks.
    const NodeRef approach = NodeRef::root (&frozen::landingApproach);
    const LandingRules secant = readRule4 (approach, LoudnessMode::curve4Clean, {});
    // The lambda shows that the rule itself was read, so the checks on the approach and the probe
    // count do not pass on defaults.
    EXPECT_EQ (secant.lambda, 0.9);
    EXPECT_EQ (secant.approach, CeilingApproach::secant);
    EXPECT_EQ (secant.approachProbes, 2);
    EXPECT_NEAR (readLandingLimits (approach, -10.0).lambda, 0.85, 1e-12);
    EXPECT_TRUE (std::isnan (readLandingRules (approach, LoudnessMode::curve4Clean, {}, -10.0, unset).lambda));
}
