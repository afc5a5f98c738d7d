#pragma once

#include "core/numeric/GrowBuffer.h"

#include <cstdint>

namespace vantrel::session
{
struct MasterEngine;
struct PassStatistics;
struct ProcessingChain;
struct ProgressReporter;
struct TraceRounds;
struct TraceTaps;

/** Feeds a whole signal through an engine's chain in blocks of 1024 frames, skipping the chain's
    latency at the start and flushing it with silence at the end. Idle until `begin`. */
struct BlockFeeder
{
    GrowBuffer<float> buffer;                  ///< the per-channel block, channel c at c x blockFrames
    std::int32_t channelCapacity = 0;
    std::int32_t blockFrames = 1024;
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    std::int32_t channels = 0;
    std::int32_t frames = 0;                   ///< to render
    std::int64_t latency = 0;                  ///< frames of the chain's output to skip
    std::int64_t readPosition = 0;
    std::uint64_t written = 0;
    std::uint8_t running = 0;
    std::uint8_t finished = 0;
    MasterEngine* engine = nullptr;            ///< the engine it serves, not owned
    GrowBuffer<float> waveRoom;                ///< a wave's frames a channel, channel c at c x waveFrames
    std::int64_t waveFrames = 0;               ///< 0 without a room

    /** Binds a signal of `frames` frames and rolls the engine's chain between passes. False,
        changing nothing but clearing `running`, for a feeder or chain not ready, channels that
        do not match, negative frames, missing channel tables for frames above 0, or taps whose
        capacities cannot take a block step. */
    bool begin (MasterEngine& engine, const float* const* inputs, float* const* outputs, std::int32_t channels,
                std::int32_t frames, const TraceTaps& taps) noexcept;

    /** Moves up to `budget` frames of the signal through `chain` with the engine's trace taps, of
        which the caller has made `available` frames so far: each chunk (at most the feeder's
        block, the reporter's interval and the input there is) runs the whole chain, and the
        frames past the chain's latency go to the output; after the signal, silence flushes the
        latency. Answers 1 once the signal and its latency are through (and from then on), 0 to
        be called again (at once for a budget of 0, without moving), 2 for a feeder that is not
        running or serves another engine, a negative budget, an available count outside 0..the
        signal, a chain failure, or a cancelled or refused report. With the engine's limiter waves
        prepared and the room for them, no trace wanted and no progress callback, the chunks are
        waves of the room's length, whose limiter the engine's team runs in segments at once, to
        the same frames; a call then goes a wave beyond its budget at most. */
    std::int32_t feed (MasterEngine& engine, ProcessingChain& chain, std::int64_t budget, std::int64_t available,
                       ProgressReporter* reporter) noexcept;

    /** As `feed`, and each chunk's traces then go to the pass's `statistics`: the glue trace as
        the block trace, the saturation trace as the late trace, the band trace as the block
        value table (one row per chain block) and the limiter's three traces as the channel,
        companion and combine traces, with the limiter's oversampling factor as their values per
        frame. Their frames are numbered by the written count. Nothing allocates. */
    std::int32_t feedWithTraces (MasterEngine& engine, ProcessingChain& chain, PassStatistics& statistics, std::int64_t budget,
                                 std::int64_t available, ProgressReporter* reporter) noexcept;

    /** As `feedWithTraces`, but each chunk's traces are written into the next slot of round
        `round` of `rounds` and the block the statistics would take is recorded there, to be
        added later; it stops before a chunk once the round is full. Nothing allocates. */
    std::int32_t feedIntoRound (MasterEngine& engine, ProcessingChain& chain, TraceRounds& rounds, std::int32_t round,
                                std::int64_t budget, std::int64_t available, ProgressReporter* reporter) noexcept;

    /** Sizes the room `feed` hands the engine's limiter waves (`MasterEngine::waves`) through:
        `channelCount` channels of `frames` frames; the one place besides `buffer` that allocates.
        0 frames free it, and `feed` goes block by block. False, with no room, when memory cannot
        be had or the channels are out of range. */
    bool prepareWaveRoom (std::int32_t channelCount, std::int64_t frames) noexcept;

private:
    bool wavesServe (const MasterEngine& engine, const ProcessingChain& chain, const ProgressReporter* reporter) const noexcept;

    /** The feeds' one walk; `inWaves` (for `feed` where `wavesServe`) takes the chunks a wave at
        a time through the chain with its limiter on the engine's team. */
    std::int32_t run (MasterEngine& engine, ProcessingChain& chain, PassStatistics* statistics, TraceRounds* rounds,
                      std::int32_t round, std::int64_t budget, std::int64_t available, ProgressReporter* reporter,
                      bool inWaves = false) noexcept;
};
} // namespace vantrel::session
