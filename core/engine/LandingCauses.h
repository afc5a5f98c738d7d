#pragma once

#include "core/engine/CauseKind.h"

#include <cstdint>

namespace vantrel::session
{
/** Why a landed master's limiter worked as it did: the low end, peaks, a dull master or none of
    these (otherwise); the second cause is a further one of peaks and dull, or none. */
struct LandingCauses
{
    CauseKind cause = CauseKind::none;
    CauseKind second = CauseKind::none;
};

/** The causes of a landing from the source's scan (its sum of squares over every sample, its
    sample peak, the low share of the 100 Hz part and the band share of the 2-8 kHz part) and the
    landing pass's mean and largest limiter reduction: the low end when the low share is at least
    0.35 and the mean reduction at least 0.5 dB; peaks when the crest (peak over RMS) is at least
    4 and the largest reduction at least 1.5 dB; dull when the band share is under 0.03. */
LandingCauses landingCauses (double lowShare, double bandShare, double meanReductionDb, double largestReductionDb,
                             double totalSquares, double samplePeak, std::int64_t sourceFrames,
                             std::int32_t channels) noexcept;
} // namespace vantrel::session
