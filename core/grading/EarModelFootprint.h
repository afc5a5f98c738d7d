#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The work an ear model needs for one window: its array of doubles and its FFT buffers. */
struct EarModelFootprint
{
    std::uint8_t valid = 0;
    std::uint64_t modelDoubles = 0;   ///< the model's work array, in doubles
    std::uint32_t fftEntries = 0;     ///< complex entries of its three FFT buffers (2048 + 512 + 256)
};

/** Samples a model frames at a time: 2048-sample frames with a hop of 1024. */
constexpr std::int64_t earFrameLength = 2048;
constexpr std::int64_t earFrameHop = 1024;

/** The frames an ear model analyses for a window of `samples` samples: 0 for none, 1 up to one
    whole frame, else the frames that end on a hop while feeding plus the padded last one. */
std::int64_t earFrameCount (std::int64_t samples) noexcept;

/** The footprint of an ear model of 1 or 2 channels for windows of at most `samples` samples
    (at most 2^40); not valid when the channels are out of range, the window is too long, or its
    frame store would not fit 2^60 doubles. */
EarModelFootprint earModelFootprint (std::int32_t channels, std::int64_t samples) noexcept;
} // namespace vantrel::session
