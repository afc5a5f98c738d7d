/*
 * Reads the de-esser's table into DeEsserTuning and claims its equaliser band in a list the caller
 * owns. Ranges are checked key by key; paired limits are compared once both were read, and refused
 * values are not rolled back. The order of reads matters in one place, where the depth range sets
 * the limits for the manual depth.
 */
#include "core/tuning/sections/DeEsserTuning.h"

#include <limits>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
} // namespace

// usedBands outlives this call, so a claim made here is there for later readers that are given the
// same list.
void bindDeEsser (Binder& section, DeEsserTuning& out, std::vector<std::int32_t>& usedBands)
{
    section.readBool ("offered", out.offered);
    section.readBool ("automatic", out.automatic);
    section.readBand (out.band, usedBands);
    section.readNumber ("q", out.q, closed (0.1, 10.0));
    section.readNumber ("atk", out.atk, closed (0.0, 1.0));
    section.readNumber ("rel", out.rel, closed (0.0, 1.0));
    section.readNumber ("offsetDb", out.offsetDb, closed (0.0, 40.0));
    section.readNumber ("ratioSlope", out.ratioSlope, closed (0.0, 1.0));

    const bool hasMinDepth = section.readNumber ("minDepthDb", out.minDepthDb, closed (0.0, 24.0));
    const bool hasMaxDepth = section.readNumber ("maxDepthDb", out.maxDepthDb, closed (0.0, 24.0));
    // The maximum must be strictly greater, so 0 and 0 is refused.
    if (hasMinDepth && hasMaxDepth && ! (out.maxDepthDb > out.minDepthDb))
        section.refuse ("maxDepthDb", RefusalReason::OutOfOrder);
    section.readNumber ("confidenceAbove", out.confidenceAbove, closed (0.0, 1.0));
    const bool hasMinDelta = section.readNumber ("minDeltaLufs", out.minDeltaLufs, closed (-6.0, 6.0));
    const bool hasMaxDelta = section.readNumber ("maxDeltaLufs", out.maxDeltaLufs, closed (-6.0, 6.0));
    if (hasMinDelta && hasMaxDelta && ! (out.maxDeltaLufs > out.minDeltaLufs))
        section.refuse ("maxDeltaLufs", RefusalReason::OutOfOrder);

    // The upper bound is the largest finite double, so in effect only the lower limit of 1 Hz
    // restricts the step.
    section.readNumber ("centreStepHz", out.centreStepHz, closed (1.0, std::numeric_limits<double>::max()));
    section.readNumber ("widthStepOct", out.widthStepOct, closed (0.01, 1.0));
    section.readNumber ("depthStepDb", out.depthStepDb, closed (0.01, 6.0));
    section.readPair ("centreHz", out.centreHz, closed (500.0, 24000.0));
    section.readPair ("widthOct", out.widthOct, closed (0.05, 8.0));
    // With a depth range of -12 to 0, a manual depth of -15 is outside its limits. If the range
    // was not read, the widest range is used instead, because the default pair of zeros would
    // leave 0 as the only permitted value.
    const bool hasDepth = section.readPair ("depthDb", out.depthDb, closed (-48.0, 0.0));
    // The manual depth is read after the depth range so that it can be held inside it.
    section.readNumber ("manualDepthDb", out.manualDepthDb, hasDepth ? closed (out.depthDb[0], out.depthDb[1]) : closed (-48.0, 0.0));

    if (section.readNumberArray ("witnessQuantiles", out.witnessQuantiles, closed (0.0, 1.0)))
    {
        // The loop below does not run for an empty list, so emptiness needs its own refusal. A
        // single quantile is accepted.
        if (out.witnessQuantiles.empty())
            section.refuse ("witnessQuantiles", RefusalReason::NotOneOf);
        for (std::size_t i = 1; i < out.witnessQuantiles.size(); ++i)
            if (! (out.witnessQuantiles[i] > out.witnessQuantiles[i - 1]))
            {
                // Only the first break in the order is reported: in 0.1, 0.5, 0.3, 0.2 that is
                // index 2, and the later 0.2 is not mentioned.
                section.refuseElement ("witnessQuantiles", i, RefusalReason::OutOfOrder);
                break;
            }
    }
}
} // namespace vantrel::session::config
