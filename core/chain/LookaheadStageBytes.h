#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The bytes of a look-ahead stage over a block: the block itself, its two delay rings (the
    signal's and the side chain's) and the rest of its state. */
struct LookaheadStageBytes
{
    std::uint8_t valid = 0;
    std::uint64_t blockBytes = 0;
    std::uint64_t delayBytes = 0;
    std::uint64_t sideDelayBytes = 0;  ///< the second delay ring, as large as the first
    std::uint64_t stateBytes = 0;      ///< the state besides its delay ring
    std::uint64_t totalBytes = 0;
    std::uint64_t largestBytes = 0;    ///< the largest single part
};

/** The kinds of look-ahead state: a plain delay with its detectors, or one that also tracks the
    peak over its look-ahead window (the limiter's sliding maximum). */
enum class LookaheadKind : std::int32_t
{
    delay = 0,
    peakWindow = 1
};

/** The state of a look-ahead stage at 8000..3,000,000 Hz for 1..16 channels and 1 or more
    look-ahead frames: its delay ring, 64 floats of filters and smoothers a channel, 256 bytes for
    each of at most 120 detector `units`, the sliding maximum of a peak-window stage and `extraBytes`
    the caller's stage keeps beside them. 0 when any of them is out of range or the sum overflows. */
std::uint64_t lookaheadStateBytes (double rate, std::int32_t channels, std::int32_t lookaheadFrames, std::int32_t units,
                                   std::int32_t kind, std::uint64_t extraBytes) noexcept;

/** The footprint of a look-ahead stage that works on blocks of `frames` frames; valid only when
    its state (`lookaheadStateBytes`) is larger than its delay ring and nothing overflows. */
LookaheadStageBytes lookaheadStageFootprint (std::int64_t frames, std::int32_t channels, double rate, std::int32_t lookaheadFrames,
                                             std::int32_t units, std::int32_t kind, std::uint64_t extraBytes) noexcept;
} // namespace vantrel::session
