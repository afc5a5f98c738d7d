#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The rational step from a source rate to the ear model's 48000 Hz: upsample by `up`, low-pass,
    downsample by `down`, with a prototype filter of `totalTaps` taps in `up` branches. */
struct ResampleRatio
{
    std::uint8_t valid = 0;           ///< the ratio may be used
    std::uint32_t up = 1;             ///< 48000 / gcd (48000, rate)
    std::uint32_t down = 1;           ///< rate / gcd (48000, rate)
    std::uint32_t tapsPerPhase = 0;   ///< taps of one polyphase branch
    std::uint64_t totalTaps = 0;      ///< up × tapsPerPhase, the prototype filter's length
};

/** The ratio that brings `rate` to 48000 Hz with `taps` taps a branch, widened by ceil (down / up)
    when decimating so that the filter keeps its length in output samples. A fresh (not valid)
    record for a rate below 8000 Hz, taps outside 8..256, either factor above 4096, a widening
    above 16 or a prototype longer than 2^22 taps. */
ResampleRatio resampleRatio (std::uint32_t rate, std::int32_t taps) noexcept;
} // namespace vantrel::session
