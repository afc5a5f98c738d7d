/*
 * Resolves the limiter stage from the clipper's verdict, the needles knob and the hand and machine
 * layers. The cut is settled in steps that override one another: the needles mode, then the cut
 * share, then whether the stage is offered at all. Provenance and the vinyl checks are derived
 * from the final cut, so they have to stay after those steps.
 */
#include "core/chain/LimiterStage.h"

#include "core/chain/StageKind.h"
#include "core/chain/TargetParams.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindBool = 3;
constexpr std::uint8_t needlesAuto = 0, needlesManual = 1, needlesOff = 2;
} // namespace

LimiterStage limiterStageTuning (const SessionTuning& t, const StageLayers& stages) noexcept
{
    LimiterStage s;
    const TargetParams target = readTargetParams (t.engine, t.targetIndex);
    s.need = limiterNeedTuning (t);
    s.ceilingDbTp = t.tpOverride.present ? t.tpOverride.value : target.tp.toDouble();

    const LimiterLayers& limiter = stages.limiter;
    const NeedlesSetting needles = effectiveNeedles (limiter, true);
    const bool machineCuts = s.need.decision != 0;
    switch (needles.mode)
    {
        case needlesAuto:
            // The amount is copied unchanged, which lets the provenance test further down compare
            // it exactly.
            s.cutActive = machineCuts;
            s.cutDb = s.need.cutDb.value;
            break;
        case needlesManual:
            s.cutActive = true;
            s.cutDb = needles.needlesDb;
            break;
        default:
            // "none", and any mode a later build may add, cut nothing.
            break;
    }
    // A zero share beats even a fixed cut chosen by hand. A larger share can only switch a cut on:
    // with mode 0 and a machine that does not cut, it cuts at needlesDb, but a hand mode of 2
    // keeps it off.
    if (limiter.hand.cutShare.present)
    {
        if (handShareZero (limiter.hand.cutShare))
            s.cutActive = false;
        else if (! limiter.hand.needles.present && ! s.cutActive)
        {
            s.cutActive = true;
            s.cutDb = needles.needlesDb;
        }
    }
    s.needlesMode = needles.mode;
    // Comes after the mode and the share so that neither can leave a cut active on a stage that is
    // not offered.
    if (! t.offers (static_cast<std::uint8_t> (StageKind::limiter)))
    {
        s.needlesMode = needlesOff;
        s.cutActive = false;
    }
    // An inactive cut carries no amount, so that two stages that cut nothing compare equal.
    if (! s.cutActive)
        s.cutDb = 0.0;

    // Compares results, not settings: with a machine cut of 3, a hand cut of 3 still gives
    // provenance 0, while a hand cut of 4 gives 1.
    const bool asMachine = s.cutActive == machineCuts && (! s.cutActive || s.cutDb == s.need.cutDb.value);
    s.provenance = asMachine ? 0 : limiter.hand.needles.present || limiter.hand.needlesDb.present ? 1 : 2;
    // A pending verdict also has decision 0, but the machine has not yet decided against the cut,
    // so it does not count.
    s.needlesAgainstMachine = s.cutActive && needles.mode == needlesManual && s.need.decision == 0
                              && s.need.reason != NeedlesWhy::pending;

    s.vinyl = target.vinyl;
    s.rowTpDbTp = target.tp.toDouble();
    // A row value of -3 with an override of -1 sets this; without an override both sides are equal
    // and it stays false.
    s.vinylCeiling = s.vinyl && s.rowTpDbTp < s.ceilingDbTp;
    s.vinylNeedles = s.vinyl && s.cutActive;
    s.vinylTopHz = s.vinyl ? t.engine.tuning.child ("observations").child ("vinylTop").child ("aboveHz").number() : 0.0;

    const NodeRef tuning = t.engine.tuning.child ("limiter");
    const NodeRef dual = tuning.child ("dualRelease");
    s.releaseMs = effective (limiter.hand.releaseMs, limiter.machine.releaseMs);
    s.dualRelease = dual.kind() == kindBool && dual.node().value != 0;
    s.slowReleaseMs = tuning.child ("slowReleaseMs").number();
    s.lookaheadMs = effective (limiter.hand.lookaheadMs, limiter.machine.lookaheadMs);
    s.oversampling = std::max (effective (limiter.hand.oversampling, limiter.machine.oversampling), std::int32_t { 2 });
    return s;
}
} // namespace vantrel::session
