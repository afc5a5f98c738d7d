#pragma once

#include <cstdint>

// The work areas of one pass of the engine, sized before anything is allocated: the grid of its
// histograms, the level statistics and reduction traces of a pass, and a whole pass with its
// input and output. The plan budgets with them and the gain search checks a pass against them;
// each refuses with 0 (or false) so that a sum of them refuses too.
namespace vantrel::session
{
/** The points of a grid from `low` to `high` at `step`: floor ((high - low) / step) + 1. False,
    leaving `count` as it was, for a bound or a step that is not finite, a step not above 0, a
    low bound not below the high one, or more than 4,000,000 points. */
bool gridCount (double low, double high, double step, std::int64_t& count) noexcept;

/** The level statistics of a pass of `frames` frames (1..16 channels, 8000..3,000,000 Hz) with
    1..65,536 trace `buckets`: per-channel state, the loudness hops of the pass plus a second, the
    three 0..400 dB histograms at `step` and the bucketed traces. 0 when not servable. */
std::uint64_t statisticsWorkBytes (double rate, std::int32_t channels, std::int64_t frames, std::int64_t buckets,
                                   double step) noexcept;

/** The whole work of a pass: its statistics and, for each of up to 120 band filter `slots`, a
    0..30 dB histogram at 0.01 dB and a reduction trace, all twice (the pass and the best one
    kept), plus the pass's output samples. 0 when not servable or beyond 64 bits. */
std::uint64_t passWorkBytes (double rate, std::int32_t channels, std::int64_t frames, std::int64_t buckets,
                             std::int32_t slots, double step) noexcept;

/** The memory of one pass over a source: its input, its output at the chain's rate and the
    pass's work besides the output. */
struct PassMemory
{
    std::uint8_t ok = 0;
    std::uint64_t inputBytes = 0;    ///< frames × channels floats of the source
    std::uint64_t outputBytes = 0;   ///< output frames × channels floats: the run's samples
    std::uint64_t workBytes = 0;     ///< `passWorkBytes` less the output it counts
    std::uint64_t totalBytes = 0;    ///< work, input and output
    std::uint64_t largestBytes = 0;  ///< the largest of the three
};

/** Plans the memory of a pass of `frames` source frames giving `outputFrames` frames at
    `chainRate`, with the statistics of `passWorkBytes`. Not ok, every size 0, when the frames or
    output frames are not above 0, the channels are outside 1..16, a size overflows, or the
    pass's work is not servable (not above its output). */
PassMemory planPassMemory (std::int64_t frames, std::int32_t channels, double chainRate, std::int64_t outputFrames,
                           std::int64_t buckets, std::int32_t slots, double step) noexcept;
} // namespace vantrel::session
