#pragma once

#include "core/numeric/GrowBuffer.h"

#include <cstdint>

namespace vantrel::session
{
struct MasterEngine;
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

    /** Binds a signal of `frames` frames and rolls the engine's chain between passes. False,
        changing nothing but clearing `running`, for a feeder or chain not ready, channels that
        do not match, negative frames, missing channel tables for frames above 0, or taps whose
        capacities cannot take a block step. */
    bool begin (MasterEngine& engine, const float* const* inputs, float* const* outputs, std::int32_t channels,
                std::int32_t frames, const TraceTaps& taps) noexcept;
};
} // namespace vantrel::session
