#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a landed master's limiter worked as it did: 1 the low end drives it, 2 peaks drive it,
    3 the master is dull, 4 none of these; the second cause is a further one of 2 and 3, or 0. */
struct LandingCauses
{
    std::uint8_t cause = 0;
    std::uint8_t second = 0;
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
