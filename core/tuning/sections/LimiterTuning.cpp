/*
 * Binds the limiter table into a LimiterTuning: plain keys first, then the peakClipper table, the
 * limits of both knobs and the oversampling pair. Ranges are checked on reading, and the order of
 * the two releases once both have bound. Problems go to the binder, and reading carries on after
 * them.
 */
#include "core/tuning/sections/LimiterTuning.h"

#include <cstdint>
#include <vector>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }

// Times of at least 1 ms have no upper bound of their own.
constexpr NumberBounds atLeastOne { 1.0, true, 0.0, false };

void readOversamplingDomain (Binder& section, LimiterTuning& out)
{
    // Read into a local list, so the field keeps its zeros unless all the checks below pass.
    std::vector<std::int32_t> factors;
    if (! section.readIntArray ("oversamplingDomain", factors, { 2, true, 16, true }))
        return;
    if (factors.size() != 2)
    {
        section.refuse ("oversamplingDomain", RefusalReason::NotAPair);
        return;
    }
    // Equal factors are refused too: 4 and 4 fail, while 2 and 8 are stored as 2.0 and 8.0.
    if (! (factors[0] < factors[1]))
    {
        section.refuse ("oversamplingDomain", RefusalReason::OutOfOrder);
        return;
    }
    out.oversamplingDomain = { static_cast<double> (factors[0]), static_cast<double> (factors[1]) };
}
} // namespace

void bindLimiter (Binder& section, LimiterTuning& out)
{
    section.readNumber ("ceilingMarginDb", out.ceilingMarginDb, closed (0.0, 3.0));
    section.readNumber ("lookaheadMs", out.lookaheadMs, closed (0.0, 20.0));
    const bool hasRelease = section.readNumber ("releaseMs", out.releaseMs, atLeastOne);
    section.readBool ("dualRelease", out.dualRelease);
    // Read and held to the order rule even when dualRelease is false.
    const bool hasSlowRelease = section.readNumber ("slowReleaseMs", out.slowReleaseMs, atLeastOne);
    // One release may serve as both; only a slow release faster than the fast one is refused.
    if (hasRelease && hasSlowRelease && out.releaseMs > out.slowReleaseMs)
        section.refuse ("slowReleaseMs", RefusalReason::OutOfOrder);

    section.readSection ("peakClipper", false, [&out] (Binder& clipper) { bindPeakClipper (clipper, out.peakClipper); });

    // The knob's values end at 5000 ms, although releaseMs itself has no upper bound.
    readKnobLimits (section, "releaseMsDomain", "releaseMsRange", "releaseMsStep", "releaseMsComfort", closed (1.0, 5000.0), out.releaseMsKnob);
    readKnobLimits (section, "lookaheadMsDomain", "lookaheadMsRange", "lookaheadMsStep", "lookaheadMsComfort", closed (0.0, 20.0),
                    out.lookaheadMsKnob);

    readOversamplingDomain (section, out);
}
} // namespace vantrel::session::config
