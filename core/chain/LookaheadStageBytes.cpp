/*
 * Computes the memory a look-ahead stage needs, refusing out-of-range input and sums that
 * overflow. The footprint takes the whole state from lookaheadStateBytes, splits the delay ring
 * out of it, and adds the block and a second ring. Failure shows as a state of 0 or a footprint
 * with valid 0.
 */
#include "core/chain/LookaheadStageBytes.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t largestUnits = 120;
constexpr std::uint64_t channelStateBytes = 64 * 4;
constexpr std::uint64_t unitBytes = 256;
// A sliding maximum keeps a value and an index for each frame of its window.
constexpr std::uint64_t windowEntryBytes = 12;

bool add (std::uint64_t& sum, std::uint64_t x) noexcept
{
    // The builtin stores the wrapped sum even when it overflows, so the sum must not be used after
    // a false result.
    return ! __builtin_add_overflow (sum, x, &sum);
}
} // namespace

std::uint64_t lookaheadStateBytes (double rate, std::int32_t channels, std::int32_t lookaheadFrames, std::int32_t units,
                                   std::int32_t kind, std::uint64_t extraBytes) noexcept
{
    // The negated range test also rejects a NaN rate.
    if (! (rate >= 8000.0 && rate <= 3000000.0) || channels < 1 || channels > 16 || lookaheadFrames < 1 || units < 0
        || units > largestUnits || (kind != static_cast<std::int32_t> (LookaheadKind::delay) && kind != static_cast<std::int32_t> (LookaheadKind::peakWindow)))
        return 0;

    const auto perChannel = static_cast<std::uint64_t> (channels);
    const auto lookahead = static_cast<std::uint64_t> (lookaheadFrames);
    // Cannot overflow: 16 channels and the largest 32-bit frame count at 4 bytes stay below 2^38.
    std::uint64_t sum = perChannel * lookahead * 4;

    bool fits = add (sum, perChannel * channelStateBytes) && add (sum, static_cast<std::uint64_t> (units) * unitBytes);

    // One window serves all channels: 240 look-ahead frames need 241 entries, or 2892 bytes.
    if (kind == static_cast<std::int32_t> (LookaheadKind::peakWindow))
        fits = fits && add (sum, (lookahead + 1) * windowEntryBytes);

    fits = fits && add (sum, extraBytes);
    return fits ? sum : 0;
}

LookaheadStageBytes lookaheadStageFootprint (std::int64_t frames, std::int32_t channels, double rate, std::int32_t lookaheadFrames,
                                             std::int32_t units, std::int32_t kind, std::uint64_t extraBytes) noexcept
{
    LookaheadStageBytes bytes;

    if (frames < 1 || channels < 1 || channels > 16 || lookaheadFrames < 1)
        return bytes;

    std::uint64_t block = 0;

    if (__builtin_mul_overflow (static_cast<std::uint64_t> (frames), static_cast<std::uint64_t> (channels) * 4, &block))
        return bytes;

    // Must match the ring term in lookaheadStateBytes, since it is subtracted from that state
    // below.
    const std::uint64_t delay = static_cast<std::uint64_t> (channels) * static_cast<std::uint64_t> (lookaheadFrames) * 4;
    const std::uint64_t state = lookaheadStateBytes (rate, channels, lookaheadFrames, units, kind, extraBytes);

    // Catches the 0 of a refused state and keeps the unsigned subtraction below from wrapping.
    if (state <= delay)
        return bytes;

    std::uint64_t total = block;

    // The state already holds one ring, so adding the delay once covers the second. For 512 stereo
    // frames, 480 look-ahead frames, no units or extra bytes and the plain delay kind: 4096 + 4352
    // + 3840 = 12288.
    if (! add (total, state) || ! add (total, delay))
        return bytes;

    bytes.blockBytes = block;
    bytes.delayBytes = delay;
    bytes.sideDelayBytes = delay;
    bytes.stateBytes = state - delay;
    bytes.totalBytes = total;
    bytes.largestBytes = std::max ({ block, delay, state - delay });
    bytes.valid = 1;
    return bytes;
}
} // namespace vantrel::session
