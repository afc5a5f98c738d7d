/*
 * Reads the cost statistics' settings from a Binder into CostTuning, then hands each nested table
 * to its own bind function. Single values are checked against a range as they are read. Rules that
 * tie two keys together run afterwards, and only when both reads succeeded, so a refused key does
 * not cause a second refusal based on a stale or default value. A value that breaks such a rule is
 * reported through the Binder but stays in the struct, so the struct alone does not show that the
 * table was accepted.
 */
#include "core/tuning/sections/CostTuning.h"

#include <cmath>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr IntBounds intsWithin (std::int32_t min, std::int32_t max) noexcept { return { min, true, max, true }; }

// Shared by the least and greatest bucket counts, so both ends answer to one range; zero buckets
// are excluded.
constexpr IntBounds traceBucketBounds = intsWithin (1, 1048576);
constexpr NumberBounds pumpingHzBounds = closed (0.01, 1000.0);

// Reports print exactly these quantiles, so the list is fixed.
bool isPrintedQuantiles (const std::vector<double>& quantiles) noexcept
{
    // The size is tested first so that the indexing stays in range. The comparison is exact and
    // ordered: 0.95 followed by 0.5 is refused, and so is 0.5 followed by 0.951.
    return quantiles.size() == 2 && quantiles[0] == 0.5 && quantiles[1] == 0.95;
}

// True when a window holds a whole 1 to 4 hops, allowing for the rounding of the division.
bool isWholeHopsPerWindow (double windowSeconds, double hopSeconds) noexcept
{
    // The caller has already held hopSeconds to at least 0.25, so the divisor is not zero. For 1.2
    // and 0.4 the quotient comes out just under 3; it rounds to 3 and the tiny difference is
    // tolerated. For 3 and 2 it is 1.5, which rounds to 2 and fails by 0.5. A hop of 4 in a window
    // of 1 rounds to 0 and fails the lower limit.
    const double hops = windowSeconds / hopSeconds;
    const double whole = std::floor (hops + 0.5);
    return whole >= 1.0 && whole <= 4.0 && std::fabs (hops - whole) <= 0.000000001;
}

// Equal neighbours count as not falling. An empty list or a single value passes, so a caller that
// needs a certain length must test it separately, as bindCostDamage does.
bool isStrictlyFalling (const std::vector<double>& values) noexcept
{
    for (std::size_t i = 1; i < values.size(); ++i)
        if (! (values[i] < values[i - 1]))
            return false;
    return true;
}
} // namespace

void bindCost (Binder& section, CostTuning& out)
{
    section.readNumber ("activityBelowIntegratedLu", out.activityBelowIntegratedLu, closed (0.0, 120.0));
    section.readNumber ("activityFloorLufs", out.activityFloorLufs, closed (-120.0, 0.0));
    section.readNumber ("limiterActiveInputDb", out.limiterActiveInputDb, closed (-200.0, 0.0));
    section.readNumber ("firstBlockSeconds", out.firstBlockSeconds, closed (0.1, 60.0));
    section.readNumber ("blockSeconds", out.blockSeconds, closed (0.01, 10.0));
    section.readNumber ("histogramStepDb", out.histogramStepDb, closed (0.001, 10.0));
    section.readNumber ("absoluteGateLufs", out.absoluteGateLufs, closed (-120.0, 0.0));
    section.readNumber ("relativeGateLu", out.relativeGateLu, closed (-60.0, 0.0));
    section.readNumber ("tooQuietBelowLufs", out.tooQuietBelowLufs, closed (-120.0, 0.0));
    section.readNumber ("grWindowSeconds", out.grWindowSeconds, closed (0.0001, 1.0));
    const bool hasMin = section.readInt ("grTraceBucketsMin", out.grTraceBucketsMin, traceBucketBounds);
    const bool hasMax = section.readInt ("grTraceBucketsMax", out.grTraceBucketsMax, traceBucketBounds);
    // Equal counts are allowed: 256 and 256 pass, while a minimum of 512 with a maximum of 256 is
    // refused.
    if (hasMin && hasMax && out.grTraceBucketsMax < out.grTraceBucketsMin)
        section.refuse ("grTraceBucketsMax", RefusalReason::OutOfOrder);
    // The list is compared only after it was read, since the right side of the && runs only on
    // success.
    if (section.readNumberArray ("printedQuantiles", out.printedQuantiles, closed (0.0, 1.0)) && ! isPrintedQuantiles (out.printedQuantiles))
        section.refuse ("printedQuantiles", RefusalReason::Fixed);

    section.readSection ("pumping", false, [&out] (Binder& pumping) { bindCostPumping (pumping, out.pumping); });
    section.readSection ("damage", false, [&out] (Binder& damage) { bindCostDamage (damage, out.damage); });
    section.readSection ("sections", false, [&out] (Binder& sections) { bindCostSections (sections, out.sections); });
}

void bindCostPumping (Binder& pumping, CostPumpingTuning& out)
{
    const bool hasHighPass = pumping.readNumber ("highPassHz", out.highPassHz, pumpingHzBounds);
    const bool hasLowPass = pumping.readNumber ("lowPassHz", out.lowPassHz, pumpingHzBounds);
    // The two frequencies must differ: 5 and 5 is refused.
    if (hasHighPass && hasLowPass && ! (out.lowPassHz > out.highPassHz))
        pumping.refuse ("lowPassHz", RefusalReason::OutOfOrder);
    pumping.readNumber ("settleSeconds", out.settleSeconds, closed (0.0, 60.0));
    // The gain-reduction trace is sampled at no less than minTraceRateHz, so the low-pass must
    // stay below that rate's Nyquist frequency.
    const bool hasTraceRate = pumping.readNumber ("minTraceRateHz", out.minTraceRateHz, closed (1.0, 10000.0));
    // Half the rate itself is already too high: at 100 Hz a low-pass of 50 is refused and 49.9
    // passes. This check is independent of the order check above, so one lowPassHz can be refused
    // for both reasons.
    if (hasLowPass && hasTraceRate && ! (out.minTraceRateHz * 0.5 > out.lowPassHz))
        pumping.refuse ("lowPassHz", RefusalReason::AboveNyquist);
}

void bindCostDamage (Binder& damage, CostDamageTuning& out)
{
    const bool hasWindow = damage.readNumber ("windowSeconds", out.windowSeconds, closed (1.0, 60.0));
    const bool hasHop = damage.readNumber ("hopSeconds", out.hopSeconds, closed (0.25, 60.0));
    // The hop is blamed rather than the window. A window of 4 with a hop of 1 passes; a window of
    // 10 with a hop of 2 makes 5 hops and is refused.
    if (hasWindow && hasHop && ! isWholeHopsPerWindow (out.windowSeconds, out.hopSeconds))
        damage.outOfRange ("hopSeconds");
    // One floor for each of the grades 5, 4, 3 and 2, each lower than the grade above it.
    if (damage.readNumberArray ("gradeFloorsOdg", out.gradeFloorsOdg, closed (-4.0, 0.0))
        && ! (out.gradeFloorsOdg.size() == 4 && isStrictlyFalling (out.gradeFloorsOdg)))
        damage.refuse ("gradeFloorsOdg", RefusalReason::OutOfOrder);
    damage.readNumber ("referenceBelowDb", out.referenceBelowDb, closed (20.0, 120.0));
    damage.readInt ("resamplerTaps", out.resamplerTaps, intsWithin (8, 256));
}

// These keys do not depend on one another, so each has only its own range and no check follows.
void bindCostSections (Binder& sections, CostSectionsTuning& out)
{
    sections.readNumber ("changeLu", out.changeLu, closed (0.1, 40.0));
    sections.readNumber ("minSeconds", out.minSeconds, closed (0.0, 600.0));
    sections.readNumber ("masterShorterByAtMost", out.masterShorterByAtMost, closed (0.0, 1.0));
    sections.readNumber ("minComparedShare", out.minComparedShare, closed (0.0, 1.0));
    sections.readInt ("worstNamedAbove", out.worstNamedAbove, intsWithin (0, 1000));
    sections.readNumber ("quantile", out.quantile, closed (0.0, 1.0));
}
} // namespace vantrel::session::config
