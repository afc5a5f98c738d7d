#pragma once

#include "core/chain/ProgressReporter.h"
#include "core/engine/RateConverter.h"

#include <cstdint>

namespace vantrel::session
{
/** Brings a whole source to the engine's working rate through its `RateConverter`, in budgeted
    steps: it cleans every input block, drops the cascade's delay from the front of the output,
    writes exactly the converted length and flushes the tail with silence. It uses the
    converter's own staging and output blocks, so it allocates nothing once prepared. */
struct SourceResampler
{
    RateConverter converter;
    std::uint8_t prepared = 0;       ///< bound to a source by `start`; the caller clears it when done
    std::uint8_t done = 0;
    std::int64_t flushed = 0;        ///< silent frames fed after the end of the input
    std::int64_t processed = 0;      ///< frames fed in all
    std::int64_t nonFinite = 0;      ///< NaN and infinite input samples, turned into silence
    std::int64_t nonFiniteAtEnd = 0; ///< that count as it stood when the input ended
    RateConverter* bound = nullptr;  ///< a converter started elsewhere that `step` drives instead of its own; not owned

    /** Prepares the converter from sourceRate to targetRate for the channels and blocks of
        `block` frames (the engine's 1024); false when the converter refuses. */
    bool prepare (double sourceRate, double targetRate, std::int32_t channels, std::int32_t block);

    /** Binds a source of `frames` frames and its output of `outputFrames` frames (the converted
        length) and starts the conversion; false, leaving it unprepared, when the converter's
        start refuses. */
    bool start (const float* const* inputs, std::int32_t channels, std::int64_t frames, float* const* outputs,
                std::int64_t outputFrames, ProgressReporter* reporter) noexcept;

    /** Binds a converter whose conversion was started elsewhere (the engine's own), so that `step`
        drives it; the counters start afresh. False, leaving it unprepared, when that converter
        runs no conversion. */
    bool adopt (RateConverter& running) noexcept;

    /** The converter `step` drives: the bound one, else its own. */
    RateConverter& active() noexcept { return bound != nullptr ? *bound : converter; }

    /** Feeds at most `budget` frames (source, then silence) through the converter. Returns 0 to
        go on, 1 when the whole output is written, 2 when it is not prepared, the budget is
        negative, the converter refuses, the reporter stops, or the output is still not reached
        after 64 blocks of flushing beyond the delay and the output length. */
    int step (std::int64_t budget, ProgressReporter* progress) noexcept;
};
} // namespace vantrel::session
