#pragma once

#include "core/engine/PassStatistics.h"
#include "core/engine/TraceTaps.h"
#include "core/numeric/GrowBuffer.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** Two rounds of a pass's chain traces, a round being up to `chunksPerRound` feeder chunks, so
    that the pass's statistics take one round while the chain makes the next on another member
    of the engine's team. The chain writes each chunk's traces straight into a slot of the round
    it records and the round keeps the block the statistics would have been handed in line; a
    replay hands them those blocks in the order they were made, so the statistics come out as
    the in-line pass's, bit for bit. Two members may work at once on the two rounds, never on
    the same one. Sized by `prepare`; nothing else allocates. */
struct TraceRounds
{
    /** Feeder chunks per round as the engine runs them: 16 blocks of 1024 frames hand the team
        one call per 16384 frames, whatever budget the engine is stepped with, which keeps the
        hand-over to a small share of a round's chain work. */
    static constexpr std::int32_t standardChunks = 16;
    static constexpr std::int32_t mostChunks = 64;
    static constexpr std::int64_t bandValuesPerBlock = 24 * 5;

    /** One round's recorded chunks, in the order the chain made them. */
    struct Round
    {
        std::int32_t chunks = 0;
        std::array<PassBlock, mostChunks> blocks {};
        std::array<std::int64_t, mostChunks> firstFrames {}; ///< each block's first frame of the pass
    };

    std::int32_t chunksPerRound = 0;        ///< 0 until prepared
    std::int64_t slotFrames = 0;            ///< frames of each per-frame trace a chunk's slot holds
    std::int64_t slotOversampled = 0;       ///< values of each limiter trace
    std::int64_t slotBlocks = 0;            ///< chain blocks of band values
    TraceTaps wanted;                       ///< the pass's taps: which traces each slot stands in for
    std::array<Round, 2> rounds {};
    GrowBuffer<float> store;                ///< two rounds of `chunksPerRound` slots

    /** Sizes two rounds of `chunks` (1..mostChunks) slots, each taking a chunk of `frames`
        frames, `oversampled` values of each limiter trace and `blocks` rows of band values.
        Keeps a store already as large. False, leaving the rounds unprepared, for sizes out of
        range or memory that cannot be had. The one place that allocates. */
    bool prepare (std::int32_t chunks, std::int64_t frames, std::int64_t oversampled, std::int64_t blocks) noexcept;

    /** The bytes the engine's rounds take (`standardChunks` slots a round) for feeder chunks of
        `feederFrames` frames, chain blocks of `block` frames and a limiter oversampling by
        `factor`, as its probe passes prepare them: none without a team of two or more. */
    static std::uint64_t bytes (std::int32_t feederFrames, std::int32_t block, std::int32_t factor, std::int32_t members) noexcept;

    /** Whether every slot takes a chunk of that many frames, limiter values and band rows. */
    bool fits (std::int64_t frames, std::int64_t oversampled, std::int64_t blocks) const noexcept;

    /** Starts a pass with both rounds empty: `taps` are the trace buffers the pass would hand
        the chain in line; only the traces linked there are recorded. */
    void begin (const TraceTaps& taps) noexcept;

    /** Whether round `r` holds `chunksPerRound` chunks. */
    bool full (std::int32_t r) const noexcept;

    /** Points the traces the pass records of `taps` at the next slot of round `r`, with the
        slot's capacities; the pre-limiter capture and the counters are left as they are. */
    void link (std::int32_t r, TraceTaps& taps) noexcept;

    /** Keeps the block of the chunk the chain just wrote into round `r`'s next slot, whose first
        frame of the pass is `firstFrame`. Ignored when the round is full. */
    void record (std::int32_t r, const PassBlock& block, std::int64_t firstFrame) noexcept;

    /** Adds round `r`'s chunks to `statistics` in the order they were recorded and empties it. */
    void replay (std::int32_t r, PassStatistics& statistics) noexcept;

private:
    float* slot (std::int32_t r, std::int32_t k) noexcept;
    std::int64_t slotFloats() const noexcept;
};
} // namespace vantrel::session
