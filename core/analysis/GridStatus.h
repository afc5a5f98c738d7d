#pragma once

#include <cstdint>

namespace vantrel::session
{
/** What one channel's sample grid says of the PCM it may once have been; the number is the
    reading "grid.reason" and the detail of the grid's bit readings. */
enum class GridStatus : std::uint8_t
{
    pcmCompatible = 0,
    noNonZeroSample = 9,  ///< no non-zero finite sample
    finerThan24Bits = 10,
    outsidePcmRange = 11  ///< a sample outside [−1, +1)
};
} // namespace vantrel::session
