/*
 * Works out the gain a service applies to a track and the loudness that results. verdictFor()
 * handles tracks at or above the target itself and leaves quieter ones to the policy's raise().
 */
#include "core/measure/NormalizationPolicy.h"

namespace tamblet
{
VerdictNumbers NormalizationPolicy::verdictFor (const TrackLevels& levels, double target) const
{
    const double delta = levels.integratedLufs - target;
    if (delta >= 0.0)
        return { target, delta, -delta, target, Upward::notNeeded };
    // At −20 LUFS against a target of −14, delta is −6 and the policy is asked for 6 dB; if it
    // grants 3, the track plays at −17.
    const auto [gain, upward] = raise (levels, -delta);
    return { target, delta, gain, gain + levels.integratedLufs, upward };
}

std::pair<PolicyKind, double> NeverRaises::describe() const { return { PolicyKind::never, 0.0 }; }
std::pair<double, Upward> NeverRaises::raise (const TrackLevels&, double) const { return { 0.0, Upward::never }; }

std::pair<PolicyKind, double> RaiseUnknown::describe() const { return { PolicyKind::unknown, 0.0 }; }
std::pair<double, Upward> RaiseUnknown::raise (const TrackLevels&, double) const { return { 0.0, Upward::unknown }; }

RaisesWithLimiter::RaisesWithLimiter (double ceilingDbtp) : ceiling (ceilingDbtp) {}

std::pair<PolicyKind, double> RaisesWithLimiter::describe() const { return { PolicyKind::withLimiter, ceiling }; }

std::pair<double, Upward> RaisesWithLimiter::raise (const TrackLevels& levels, double wanted) const
{
    // The gain is granted in full either way; the ceiling only decides whether the limiter is
    // reported. With 6 dB wanted and a ceiling of −1, a peak of −3 would reach 3 and needs it.
    return { wanted, wanted + levels.truePeakDbtp > ceiling ? Upward::withLimiter : Upward::full };
}

RaisesWithinHeadroom::RaisesWithinHeadroom (double ceilingDbtp) : ceiling (ceilingDbtp) {}

std::pair<PolicyKind, double> RaisesWithinHeadroom::describe() const { return { PolicyKind::withinHeadroom, ceiling }; }

std::pair<double, Upward> RaisesWithinHeadroom::raise (const TrackLevels& levels, double wanted) const
{
    const double room = ceiling - levels.truePeakDbtp;
    // A peak already above the ceiling gives 0, so a quiet track is never turned down.
    const double headroom = room > 0.0 ? room : 0.0; // also when it is not a number
    if (wanted <= headroom)
        return { wanted, Upward::full };
    return { headroom, Upward::partlyByPeaks };
}
} // namespace tamblet
