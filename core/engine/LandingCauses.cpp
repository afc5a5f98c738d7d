/*
 * Tests a scan's figures against fixed thresholds and reports at most two causes, ranked low end,
 * peaks, dull; if all three hold, dull is dropped.
 */
#include "core/engine/LandingCauses.h"

#include <cmath>

namespace vantrel::session
{
LandingCauses landingCauses (double lowShare, double bandShare, double meanReductionDb, double largestReductionDb,
                             double totalSquares, double samplePeak, std::int64_t sourceFrames,
                             std::int32_t channels) noexcept
{
    const bool lowEnd = lowShare >= 0.35 && meanReductionDb >= 0.5;
    const double samples = static_cast<double> (sourceFrames) * static_cast<double> (channels);
    // An empty source gets an RMS of 0, which rules out peaks before the crest division. A peak of
    // 0.8 over an RMS of 0.1 is a crest of 8.
    const double rms = sourceFrames > 0 && channels > 0 ? std::sqrt (totalSquares / samples) : 0.0;
    const bool peaks = rms > 0.0 && samplePeak / rms >= 4.0 && largestReductionDb >= 1.5;
    const bool dull = bandShare < 0.03;
    if (lowEnd)
        return { CauseKind::lowEnd, peaks ? CauseKind::peaks : dull ? CauseKind::dull : CauseKind::none };
    if (peaks)
        return { CauseKind::peaks, dull ? CauseKind::dull : CauseKind::none };
    return { dull ? CauseKind::dull : CauseKind::otherwise, CauseKind::none };
}
} // namespace vantrel::session
