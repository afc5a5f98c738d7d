/*
 * Derives the landing search's working numbers from the landing rules: floorGain gives the
 * starting gain, ceilingApproachPlan fills the plan around it, and approachActive tells whether
 * the plan probes for its ceiling. All three are pure functions of their arguments.
 */
#include "core/chain/CeilingApproachPlan.h"

#include <cmath>

namespace vantrel::session
{
double floorGain (const LandingRules& rules, double level) noexcept
{
    // With a floor of -14, a level of -20 gives 6 dB. A level of -10 gives 0, or -4 when ruleFlag
    // is set, so the result can be negative.
    return level < rules.floorLufs || rules.ruleFlag != 0 ? rules.floorLufs - level : 0.0;
}

CeilingApproachPlan ceilingApproachPlan (const LandingRules& rules, double x) noexcept
{
    CeilingApproachPlan plan;
    plan.lambda = rules.lambda;
    plan.gainOffsetDb = rules.gainOffsetDb;
    plan.stepDb = rules.stepDb;
    // NaN marks a rule that was not set: a step of 1 dB then gives a half step of 0.5.
    plan.halfStepDb = std::isnan (rules.halfStepDb) ? rules.stepDb * 0.5 : rules.halfStepDb;
    plan.overLimit = rules.overLimit;
    // What remains of 60 dB after the starting gain: a start of 6 leaves 54.
    plan.maxGainDb = 60.0 - x;
    plan.slopeMin = std::isnan (rules.slopeMin) ? rules.lambda : rules.slopeMin;
    plan.floorLufs = rules.floorLufs;
    plan.limiterPushDb = rules.limiterPushDb;
    plan.pumpCapDb = rules.pumpCapDb;
    plan.ceilingLufs = rules.ceilingLufs;
    plan.levelOffset = 0.0;
    plan.flagA = rules.flagA;
    plan.bypass = rules.bypass;
    plan.approach = rules.approach;
    plan.approachProbes = rules.approachProbes;
    plan.approachWithinLu = rules.approachWithinLu;
    plan.fixedGainDb = rules.fixedGainDb;
    return plan;
}

bool approachActive (const CeilingApproachPlan& plan) noexcept
{
    const auto code = static_cast<std::uint8_t> (plan.approach);
    // The finite test also turns away a ceiling left at NaN.
    return code >= 1 && code <= 4 && plan.approachProbes > 0 && std::isfinite (plan.ceilingLufs);
}
} // namespace vantrel::session
