#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The 10 ms hop grid of a loudness meter and the store sizes it needs for a programme. */
struct LoudnessHopPlan
{
    std::int32_t hopFrames = 0;        ///< frames per 10 ms hop, at least 1
    std::uint64_t momentarySlots = 0;  ///< one per whole 100 ms block, plus 4
    std::uint64_t shortTermSlots = 0;  ///< one per started 100 ms block, plus 8
};

/** Plans the hop grid for `frames` frames at `sampleRate`. A rate that is not above 0 (or NaN)
    counts as 48000 Hz. False, leaving `plan` as it was, for a rate above 0 and below 8000 Hz, a
    hop that does not fit 32 bits, negative or NaN frames, or more than 2147483639 blocks. */
bool loudnessHopPlan (double sampleRate, double frames, LoudnessHopPlan& plan) noexcept;
} // namespace vantrel::session
