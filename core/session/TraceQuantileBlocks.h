#pragma once

#include "core/messages/MeasureReason.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** One of the five trace-quantile blocks: the crest loss of one band column (low, low-mid,
    high-mid, high, whole signal). */
struct TraceQuantileBlock
{
    /** `none` once measured, else why not: `notImplemented` until the report rows reach it. */
    MeasureReason state = MeasureReason::notImplemented;
    double value = 0.0;                 ///< dB, counts with `valid`
    std::uint8_t valid = 0;
    std::uint64_t count = 0;            ///< windows the quantile was taken over
};

/** The five trace-quantile blocks of a master, present for a master with stage readings. */
struct TraceQuantileBlocks
{
    std::array<TraceQuantileBlock, 5> blocks {};
    std::uint8_t present = 0;

    /** Every block gets `state` with its other fields cleared. */
    void fail (MeasureReason state) noexcept
    {
        for (TraceQuantileBlock& b : blocks)
            b = { state, 0.0, 0, 0 };
    }
};
} // namespace vantrel::session
