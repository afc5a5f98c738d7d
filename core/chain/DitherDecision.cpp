/*
 * Decides whether the session's master is dithered and with which noise shaping. The target and
 * the session's offer decide whether the stage applies, the hand and machine layers decide the
 * tick, and the two together give the result. The shaping follows from the tuning and the target's
 * bit depth alone.
 */
#include "core/chain/DitherDecision.h"

#include "core/chain/StageDecisions.h"
#include "core/chain/TargetParams.h"
#include "core/tuning/TuningTrap.h"

#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindText = 0;
constexpr std::uint8_t kindInteger = 1;
} // namespace

config::DitherShaping ditherShapingFor (std::string_view shaping, std::int32_t shapingUpToBits, std::int32_t bitDepth) noexcept
{
    // The bit depth outranks the name: with a limit of 16, "weighted" shapes a 16-bit master, but
    // a 24-bit one gets none.
    if (bitDepth > shapingUpToBits || shaping == "none")
        return config::DitherShaping::none;
    return shaping == "weighted" ? config::DitherShaping::weighted : config::DitherShaping::psycho;
}

DitherDecision decideDither (const SessionTuning& t, const StageLayers& stages) noexcept
{
    const NodeRef dither = t.engine.tuning.child ("dither");
    const NodeRef shaping = dither.child ("shaping");
    const NodeRef upToBits = dither.child ("shapingUpToBits");
    if (shaping.kind() != kindText || upToBits.kind() != kindInteger)
        tuningTrap();
    // Read in 64 bits because a plain cast of 4294967312 would give 16 and turn shaping off for a
    // 24-bit master.
    const std::int64_t bits = upToBits.node().value;
    // A limit beyond 32 bits is as good as none; clamped, it cannot wrap into a small one.
    const std::int32_t limit = bits > std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
                               : bits < std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                                                  : static_cast<std::int32_t> (bits);

    DitherDecision d;
    d.bitDepth = readTargetParams (t.engine, t.targetIndex).bitDepth;
    d.applies = stageApplies (t.engine, t.targetIndex, static_cast<std::int32_t> (t.channels), StageKind::dither)
                && t.offers (static_cast<std::uint8_t> (StageKind::dither));
    const OptionalByte& hand = stages.dither.hand.on;
    const bool tick = effective (hand, stages.dither.machine.on) != 0;
    d.on = d.applies && tick;
    // Needs a hand value, so a stage switched off by the machine layer alone is not reported as
    // the user's choice.
    d.offByHand = d.applies && ! tick && hand.present;
    d.handWithoutEffect = ! d.applies && hand.present;
    // Filled in even when dither is off, so a reader has to look at the on flag as well.
    d.shaping = ditherShapingFor (shaping.text(), limit, d.bitDepth);
    return d;
}
} // namespace vantrel::session
