#include "core/grading/EarModelFootprint.h"

namespace vantrel::session
{
namespace
{
constexpr std::int64_t largestWindow = std::int64_t { 1 } << 40;
constexpr std::uint64_t largestStore = (std::uint64_t { 1 } << 60) - 1;

// The model's fixed regions: window (2048), ear weights (1025), 15 band tables of 109 bands,
// the EHS window (256), five spectra of 1025 bins, a pattern of ones (109), the band scratch
// (15 × 109 + 512) and the correlation (256).
constexpr std::uint64_t sharedDoubles = 12601;
// Per channel: two 2048-sample rings, 16 band states of 109, the boundary ring with its index
// and the two energies.
constexpr std::uint64_t channelDoubles = 5848;
// A frame stores 11 values per channel and 3 binaural ones.
constexpr std::uint64_t channelFrameValues = 11;
constexpr std::uint64_t binauralFrameValues = 3;
constexpr std::uint32_t fftEntries = 2048 + 512 + 256;
} // namespace

std::int64_t earFrameCount (std::int64_t samples) noexcept
{
    if (samples <= 0)
        return 0;

    if (samples <= earFrameLength)
        return 1;

    return (samples - (earFrameHop + 1)) / earFrameHop + 1;
}

EarModelFootprint earModelFootprint (std::int32_t channels, std::int64_t samples) noexcept
{
    EarModelFootprint footprint;

    if (channels < 1 || channels > 2 || samples > largestWindow)
        return footprint;

    const auto frames = static_cast<std::uint64_t> (earFrameCount (samples));
    const std::uint64_t frameValues = channelFrameValues * static_cast<std::uint64_t> (channels) + binauralFrameValues;

    if (frames > largestStore / frameValues)
        return footprint;

    footprint.modelDoubles = sharedDoubles + channelDoubles * static_cast<std::uint64_t> (channels) + frames * frameValues;
    footprint.fftEntries = fftEntries;
    footprint.valid = 1;
    return footprint;
}
} // namespace vantrel::session
