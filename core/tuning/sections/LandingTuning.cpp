/*
 * Binds the landing table into a LandingTuning, working down from bindLanding, which reads the
 * plain keys and passes each nested table to a helper of its own. The range of a key is checked as
 * it is read, and rules that span several keys run after the reads they depend on. Nothing is
 * returned and no failure stops the later reads, so trouble shows only in what the binder was
 * told. A key that fails to bind leaves its field at the default, while a value refused afterwards
 * by a step or order rule stays stored.
 */
#include "core/tuning/sections/LandingTuning.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
// The flag after each number puts that bound in force, so both ends apply here and both are
// allowed values.
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr IntBounds intsWithin (std::int32_t min, std::int32_t max) noexcept { return { min, true, max, true }; }

// Above 0 and at most 4: the floor is the smallest normal double, so no subnormal damage limit
// reaches the engine.
constexpr NumberBounds damageBounds = closed (std::numeric_limits<double>::min(), 4.0);

// Both budget ranges leave out 0, so a budget field that still holds 0 was not bound. The max
// modes may go down to 0.25 dB, which is a single step of the quarter-step rule.
constexpr NumberBounds budgetBounds = closed (1.0, 60.0);
constexpr NumberBounds modeBudgetBounds = closed (0.25, 60.0);

// Refuses a budget that is not a whole number of 0.25 dB steps from 0. It looks at the written
// value again, so it also speaks when the range check of the key has failed; a value that is
// absent, of another kind or no exact number is left to the key's reader.
void refuseOffQuarterStep (Binder& section, std::string_view key)
{
    const Entry* entry = section.table().entry (key);
    if (entry == nullptr)
        return;
    // The test runs on the decimal as written, with 0 as origin and 25 at two decimal places,
    // 0.25, as step. 1.75 is seven steps and passes; 1.30 would be 5.2 steps and is refused.
    const std::optional<Decimal> value = optionalDecimalOf (entry->value);
    if (value && ! Decimal::isOnStep (*value, Decimal { 0, 0, false }, Decimal { 25, 2, false }))
        section.refuse (key, RefusalReason::NotOnStep);
}

void bindLimiterBudget (Binder& budget, LandingTuning::LimiterBudget& out)
{
    // The read results are kept so that the order rule compares only budgets that bound. Without
    // middleDb neither comparison runs, as quietDb and loudDb are never compared directly.
    const bool hasQuiet = budget.readNumber ("quietDb", out.quietDb, budgetBounds);
    const bool hasMiddle = budget.readNumber ("middleDb", out.middleDb, budgetBounds);
    const bool hasLoud = budget.readNumber ("loudDb", out.loudDb, budgetBounds);
    // The step rule does not change the flags above, so one key can break both rules: with quietDb
    // 4 and middleDb 3.1, middleDb is refused as off step and again as out of order.
    refuseOffQuarterStep (budget, "quietDb");
    refuseOffQuarterStep (budget, "middleDb");
    refuseOffQuarterStep (budget, "loudDb");
    // A louder target never gets a smaller budget; equal budgets are fine.
    if (hasQuiet && hasMiddle && out.quietDb > out.middleDb)
        budget.refuse ("middleDb", RefusalReason::OutOfOrder);
    // The later key takes the blame. With budgets 2, 2 and 1.5 only loudDb is refused.
    if (hasMiddle && hasLoud && out.middleDb > out.loudDb)
        budget.refuse ("loudDb", RefusalReason::OutOfOrder);
    budget.readPair ("middleLufs", out.middleLufs, closed (-120.0, 0.0));
}

void bindMaxMode (Binder& max, std::string_view key, LandingTuning::MaxMode& out)
{
    // The body has to run before readSection returns, because bindMax compares the stored budget
    // straight after this call.
    max.readSection (key, false, [&out] (Binder& mode) {
        mode.readNumber ("budgetDb", out.budgetDb, modeBudgetBounds);
        refuseOffQuarterStep (mode, "budgetDb");
        // Absent, cleaner counts as true, so only false may be written.
        bool cleaner = false;
        if (mode.readOptionalBool ("cleaner", cleaner) && cleaner)
            mode.refuse ("cleaner", RefusalReason::WrittenDefault);
    });
}

void bindMax (Binder& max, LandingTuning::Max& out)
{
    const bool hasCeiling = max.readNumber ("ceilingLufs", out.ceilingLufs, closed (-20.0, 0.0));
    const bool hasFloor = max.readNumber ("floorLufs", out.floorLufs, closed (-30.0, 0.0));
    // A floor equal to the ceiling passes. Floor -10 with ceiling -12 is refused, and the refusal
    // is put on ceilingLufs although the floor was read last.
    if (hasCeiling && hasFloor && out.floorLufs > out.ceilingLufs)
        max.refuse ("ceilingLufs", RefusalReason::OutOfOrder);
    // This resolution has only its range to meet; the quarter-step rule is not applied to it, so
    // 0.1 is accepted.
    max.readNumber ("budgetResolutionDb", out.budgetResolutionDb, closed (0.05, 1.0));

    // The order runs on the stored budgets whatever bound, so a mode that failed takes part with
    // the 0 it was left at.
    bindMaxMode (max, "clean", out.clean);
    bindMaxMode (max, "dense", out.dense);
    // With clean at 4 and dense unbound, 0 < 4 refuses dense on top of its own read problem. The
    // refusal names the mode's table, not the budgetDb key inside it.
    if (out.dense.budgetDb < out.clean.budgetDb)
        max.refuse ("dense", RefusalReason::OutOfOrder);
    bindMaxMode (max, "extreme", out.extreme);
    // Comparing neighbours is enough when all budgets bound, since the order carries over from
    // mode to mode. After an unbound dense, extreme is held only against 0 and passes.
    if (out.extreme.budgetDb < out.dense.budgetDb)
        max.refuse ("extreme", RefusalReason::OutOfOrder);
    bindMaxMode (max, "nuke", out.nuke);
    if (out.nuke.budgetDb < out.extreme.budgetDb)
        max.refuse ("nuke", RefusalReason::OutOfOrder);
}

void bindCurveMode (Binder& curve, std::string_view key, LandingTuning::CurveMode& out)
{
    curve.readSection (key, false, [&out] (Binder& mode) {
        mode.readNumber ("cutMaxDb", out.cutMaxDb, closed (0.0, 6.0));
        mode.readNumber ("priorU", out.priorU, closed (0.0, 2.0));
        // The range ends at -0.01, so a bound lever is strictly negative and the default 0 can
        // only mean that the key did not bind.
        mode.readNumber ("lever", out.lever, closed (-20.0, -0.01));
        mode.readNumber ("gainSlope", out.gainSlope, closed (0.001, 1.0));
    });
}

void bindCurve (Binder& curve, LandingTuning::Curve& out)
{
    // The keys of this table are independent: no value is compared with another, so the read
    // results are dropped.
    curve.readNumber ("limiterA", out.limiterA, closed (0.01, 10.0));
    curve.readNumber ("limiterB", out.limiterB, closed (0.01, 60.0));
    curve.readNumber ("glueShare", out.glueShare, closed (0.0, 1.0));
    curve.readNumber ("limiterToleranceDb", out.limiterToleranceDb, closed (0.01, 3.0));
    curve.readNumber ("cutToleranceDb", out.cutToleranceDb, closed (0.01, 3.0));
    curve.readNumber ("gainProbeDb", out.gainProbeDb, closed (0.1, 6.0));
    curve.readNumber ("saturationKnobDb", out.saturationKnobDb, closed (0.5, 24.0));
    curve.readNumber ("minLever", out.minLever, closed (0.0, 1.0));
    // These counts are separate from the landing's own passes, which may run from 1 to 12, and are
    // not checked against it.
    curve.readInt ("renders", out.renders, intsWithin (1, 3));
    curve.readInt ("passes", out.passes, intsWithin (3, 6));
    bindCurveMode (curve, "clean", out.clean);
    bindCurveMode (curve, "dense", out.dense);
    bindCurveMode (curve, "extreme", out.extreme);
    bindCurveMode (curve, "nuke", out.nuke);
}

void bindCurve3 (Binder& curve3, LandingTuning::Curve3& out)
{
    // One value set serves all modes here, so there are no mode tables. Several keys share a name
    // with the curve table but not its range: cutMaxDb reaches 40 here and 6 there, renders 5 here
    // and 3 there.
    curve3.readNumber ("needA", out.needA, closed (-5.0, 5.0));
    curve3.readNumber ("needB", out.needB, closed (0.0, 5.0));
    curve3.readNumber ("cutMaxDb", out.cutMaxDb, closed (0.0, 40.0));
    curve3.readNumber ("curveStepDb", out.curveStepDb, closed (0.25, 1.0));
    curve3.readNumber ("cutEventsPerSecond", out.cutEventsPerSecond, closed (0.01, 100.0));
    curve3.readNumber ("cutMergeMs", out.cutMergeMs, closed (0.0, 1000.0));
    curve3.readNumber ("cutRunMaxMs", out.cutRunMaxMs, closed (0.1, 1000.0));
    curve3.readNumber ("cutWindowS", out.cutWindowS, closed (0.5, 60.0));
    curve3.readNumber ("cutColumnMs", out.cutColumnMs, closed (0.05, 10.0));
    curve3.readNumber ("glueShare", out.glueShare, closed (0.0, 1.0));
    curve3.readNumber ("glueMaxDb", out.glueMaxDb, closed (0.0, 6.0));
    curve3.readNumber ("gluePlrFromDb", out.gluePlrFromDb, closed (0.0, 30.0));
    // The span starts at 0.1 and so cannot bind as zero, whereas the start value above may be 0.
    curve3.readNumber ("gluePlrSpanDb", out.gluePlrSpanDb, closed (0.1, 30.0));
    curve3.readNumber ("glueFloor", out.glueFloor, closed (0.0, 1.0));
    curve3.readNumber ("limiterBaseDb", out.limiterBaseDb, closed (0.0, 6.0));
    curve3.readNumber ("limiterSoftDb", out.limiterSoftDb, closed (0.0, 12.0));
    curve3.readNumber ("saturationSoftDb", out.saturationSoftDb, closed (0.0, 12.0));
    curve3.readNumber ("saturationSlope", out.saturationSlope, closed (0.1, 20.0));
    curve3.readNumber ("toleranceDb", out.toleranceDb, closed (0.01, 3.0));
    curve3.readNumber ("softToleranceDb", out.softToleranceDb, closed (0.01, 3.0));
    curve3.readNumber ("cutToleranceDb", out.cutToleranceDb, closed (0.01, 3.0));
    curve3.readNumber ("gainProbeDb", out.gainProbeDb, closed (0.1, 6.0));
    curve3.readNumber ("firstGainSlope", out.firstGainSlope, closed (0.001, 1.0));
    curve3.readNumber ("saturationKnobDb", out.saturationKnobDb, closed (0.5, 24.0));
    curve3.readNumber ("leverPrior", out.leverPrior, closed (-20.0, -0.01));
    curve3.readNumber ("minLever", out.minLever, closed (0.0, 1.0));
    curve3.readInt ("renders", out.renders, intsWithin (1, 5));
    curve3.readInt ("passes", out.passes, intsWithin (3, 6));
}

// The most probes the binder lets an approach ask for. Approaches that use none (whole, fill)
// are held only to the count's own range, unlike the limit the rule applies when it runs.
std::int32_t probeCapOf (CeilingApproach approach) noexcept
{
    // The default of 5 equals the top of the range bindRule4 reads the count with, so it refuses
    // nothing more there. If that range grows, this value has to grow with it.
    switch (approach)
    {
        case CeilingApproach::secant: return 2;
        case CeilingApproach::aimed: return 1;
        default: return 5;
    }
}

void bindRule4Mode (Binder& rule4, std::string_view key, LandingTuning::Rule4Mode& out)
{
    rule4.readSection (key, false, [&out] (Binder& mode) {
        mode.readNumber ("lambda", out.lambda, closed (0.05, 1.0));
        mode.readNumber ("limiterPushDb", out.limiterPushDb, closed (0.0, 12.0));
        // 0 dB is a valid cap, which is why the field needs a default other than 0 to show that it
        // was not bound.
        mode.readNumber ("pumpCapDb", out.pumpCapDb, closed (0.0, 24.0));
        mode.readNumber ("ceilingLufs", out.ceilingLufs, closed (-40.0, 0.0));
        mode.readNumber ("damageMax", out.damageMax, damageBounds);
        mode.readNumber ("asIsAtLufs", out.asIsAtLufs, closed (-40.0, 0.0));
    });
}

void bindRule4 (Binder& rule4, LandingTuning::Rule4& out)
{
    rule4.readNumber ("asIsLimiterMaxDb", out.asIsLimiterMaxDb, closed (0.0, 6.0));
    rule4.readNumber ("asIsGainMaxDb", out.asIsGainMaxDb, closed (0.0, 6.0));
    // The next three limits have the same ranges as lambda, limiterPushDb and damageMax in the
    // mode tables, but are not compared with the modes' values.
    rule4.readNumber ("targetLambdaMax", out.targetLambdaMax, closed (0.05, 1.0));
    rule4.readNumber ("targetPushMinDb", out.targetPushMinDb, closed (0.0, 12.0));
    rule4.readNumber ("targetDamageMin", out.targetDamageMin, damageBounds);
    rule4.readNumber ("quietLimiterMaxDb", out.quietLimiterMaxDb, closed (0.0, 6.0));

    // The approach must be stored before the probe count is read, since it sets the cap. With
    // secant, 3 probes pass the range 1 to 5 but exceed the cap of 2 and are reported as out of
    // range; under whole the same 3 would pass.
    std::string approach;
    if (rule4.readString ("ceilingApproach", approach))
    {
        if (const auto parsed = parseCeilingApproach (approach))
            out.ceilingApproach = *parsed;
        else
            rule4.refuse ("ceilingApproach", RefusalReason::NotOneOf);
    }
    // The cap follows the approach as it stands, so a refused approach leaves whole and no cap.
    if (rule4.readInt ("ceilingApproachProbes", out.ceilingApproachProbes, intsWithin (1, 5))
        && out.ceilingApproachProbes > probeCapOf (out.ceilingApproach))
        rule4.outOfRange ("ceilingApproachProbes");
    rule4.readNumber ("ceilingApproachWithinLu", out.ceilingApproachWithinLu, closed (0.001, 1.0));

    bindRule4Mode (rule4, "clean", out.clean);
    bindRule4Mode (rule4, "dense", out.dense);
    bindRule4Mode (rule4, "extreme", out.extreme);
}
} // namespace

void bindLanding (Binder& section, LandingTuning& out)
{
    section.readInt ("passes", out.passes, intsWithin (1, 12));
    section.readNumber ("toleranceLu", out.toleranceLu, closed (0.001, 1.0));
    section.readNumber ("truePeakAimDb", out.truePeakAimDb, closed (0.0, 1.0));
    section.readBool ("onSourceGate", out.onSourceGate);
    section.readNumber ("limiterSlopeBelow", out.limiterSlopeBelow, closed (0.001, 1.0));
    section.readNumber ("limiterSlopeSpacingDb", out.limiterSlopeSpacingDb, closed (0.01, 60.0));
    // 0 is allowed. The top value, 4096 MiB, is 2^32 bytes, so a conversion to bytes needs 64-bit
    // arithmetic.
    section.readInt ("preLimiterCacheMb", out.preLimiterCacheMb, intsWithin (0, 4096));

    // Each nested table binds into its own member, and a problem in one does not keep the next
    // from being read.
    section.readSection ("limiterBudget", false, [&out] (Binder& budget) { bindLimiterBudget (budget, out.limiterBudget); });
    section.readSection ("max", false, [&out] (Binder& max) { bindMax (max, out.max); });
    section.readSection ("curve", false, [&out] (Binder& curve) { bindCurve (curve, out.curve); });
    section.readSection ("curve3", false, [&out] (Binder& curve3) { bindCurve3 (curve3, out.curve3); });
    section.readSection ("rule4", false, [&out] (Binder& rule4) { bindRule4 (rule4, out.rule4); });
}
} // namespace vantrel::session::config
