/*
 * Turns the resolved limiter stage and dither decision into the fields of the chain's stage
 * settings. Control runs straight down: the stage is resolved once, its cut and true-peak delta
 * settle whether the peak clipper runs, and the dither values follow from the tuning tree. Nothing
 * is returned, as the results go into chain.stages.
 */
#include "core/chain/LimiterChain.h"

#include "core/chain/DitherDecision.h"
#include "core/chain/TargetParams.h"
#include "core/tuning/TuningTrap.h"
#include "core/tuning/sections/DitherTuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindText = 0;
constexpr std::uint8_t kindBool = 3;

bool optionalFlag (NodeRef node) noexcept
{
    return node.kind() == kindBool && node.node().value != 0;
}

/** A sample count truncated towards zero and kept inside the record's 32-bit field, so that no
    value, however written, makes the conversion undefined. */
std::int32_t truncatedCount (double value) noexcept
{
    // Written as a negated test so that NaN also returns 0; a plain value <= 0.0 would let it
    // through to the cast.
    if (! (value > 0.0))
        return 0;
    // The limit is exact in a double, so 3e9 gives 2147483647 while 4800.9 gives 4800.
    constexpr double top = static_cast<double> (std::numeric_limits<std::int32_t>::max());
    return value >= top ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t> (value);
}
} // namespace

std::uint64_t readDitherSeed (NodeRef seed) noexcept
{
    if (seed.kind() != kindText)
        tuningTrap();
    const auto value = config::ditherSeedOf (seed.text());
    if (! value)
        tuningTrap();
    return *value;
}

void writeLimiterChain (const SessionTuning& t, const StageLayers& stages, ChainSettings& chain) noexcept
{
    const LimiterStage s = limiterStageTuning (t, stages);
    const NodeRef tuning = t.engine.tuning;
    const NodeRef clipper = tuning.child ("limiter").child ("peakClipper");
    StageSettings& out = chain.stages;

    out.limiter.ceilingDb = s.ceilingDbTp;
    out.limiter.releaseMs = s.releaseMs;
    out.limiter.dualRelease = s.dualRelease;
    out.limiter.slowReleaseMs = s.slowReleaseMs;

    const OptionalNumber& delta = s.need.truePeakDelta;
    const double remainderDb = s.cutActive && delta.present ? std::max (delta.value - s.cutDb, 0.0) : 0.0;
    // An active cut can still be dropped here: a delta of 20 with a cut of 6 leaves 14, above the
    // limit of 12, so the limiter works alone. A remainder of exactly 12 keeps the clipper.
    const bool needlesOn = s.cutActive && delta.present && remainderDb <= clipperRemainderLimitDb;
    out.limiter.peakCut = needlesOn;
    out.limiter.cutHeadroomDb = needlesOn ? remainderDb : clipper.child ("betweenCutDb").number();
    out.limiter.kneeDb = clipper.child ("kneeDb").number();

    constexpr double notSet = std::numeric_limits<double>::quiet_NaN();
    out.peakClipper.cutDb = notSet;
    out.peakClipper.referenceDb = notSet;
    if (needlesOn)
    {
        // The loudness must be picked as excursionThresholdDelta picks it, override first, or the
        // room would not cancel out below. With peak -1, integrated -14, ceiling -1 and loudness
        // -9 the delta is 13 - 8 = 5, and 5 - 1 + 9 gives back the PLR of 13.
        const double targetLufs = t.lufsOverride.present ? t.lufsOverride.value
                                                         : readTargetParams (t.engine, t.targetIndex).lufs.toDouble();
        out.peakClipper.cutDb = s.cutDb;
        // The delta plus the room between ceiling and loudness is the source's own PLR, so this is
        // the source's peak once the input gain has brought its loudness to the reference.
        out.peakClipper.referenceDb = delta.value + s.ceilingDbTp - targetLufs + tuning.child ("input").child ("referenceLufs").number();
    }

    const DitherDecision d = decideDither (t, stages);
    const NodeRef dither = tuning.child ("dither");
    out.dither.bits = d.bitDepth;
    out.dither.shaping = static_cast<std::int32_t> (d.shaping);
    out.dither.seed = readDitherSeed (dither.child ("seed"));
    out.dither.autoBlank = optionalFlag (dither.child ("autoBlank")) ? 1 : 0;
    out.dither.autoBlankSamples = truncatedCount (dither.child ("autoBlankSamples").number());
}
} // namespace vantrel::session
