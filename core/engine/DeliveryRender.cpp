/*
 * Renders one block at a time and reports which of its frames belong to the master.
 * `renderThroughChain` fills and processes the rows, `renderDeliveredBlock` lends it the engine's
 * staging block and returns pointers past the latency, and `renderStatisticsBlock` quantises those
 * frames and measures them. Callers pass consecutive positions, since the chain carries its state
 * between blocks.
 */
#include "core/engine/MasterEngine.h"

#include "core/engine/QuantiseToBits.h"

#include <algorithm>

// The delivery render: the source through the whole chain outside a pass, the chain's latency
// dropped, into the level statistics.
namespace vantrel::session
{
bool MasterEngine::renderThroughChain (float* const* rows, std::int32_t frames, std::int64_t position, std::int64_t latency,
                                       std::int64_t end, std::int64_t& skip, std::int64_t& deliver) noexcept
{
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const float* source = inputs[static_cast<std::size_t> (c)];
        float* row = rows[c];
        const std::int64_t fromSource = source != nullptr ? std::clamp<std::int64_t> (sourceFrames - position, 0, frames) : 0;
        if (fromSource > 0)
            std::copy (source + position, source + position + fromSource, row);
        std::fill (row + fromSource, row + frames, 0.0f);
    }
    // With a latency of 100, 1000 source frames and an end of 1100, blocks of 512, 512 and 76
    // frames skip 100, 0 and 0 and deliver 412, 512 and 76: the 1000 source frames in all.
    skip = std::clamp<std::int64_t> (latency - position, 0, frames);
    deliver = std::max<std::int64_t> (std::min<std::int64_t> (end - position, frames) - skip, 0);
    if (frames == 0)
        return true;
    return chain.process (rows, channels, frames);
}

bool MasterEngine::renderDeliveredBlock (std::int32_t frames, std::int64_t renderLength, std::int64_t rendered,
                                        std::array<float*, 16>& delivered, std::int64_t& deliver) noexcept
{
    deliver = 0;
    // `stagingFrames` is the row stride, so a longer block would run into the next channel's row;
    // 16 is the size of the pointer arrays.
    if (frames < 0 || frames > stagingFrames || rendered < 0 || renderLength < rendered || block == nullptr || chain.prepared == 0
        || channels < 1 || channels > 16 || channels != chain.channels)
        return false;
    std::array<float*, 16> rows {};
    for (std::int32_t c = 0; c < channels; ++c)
        rows[static_cast<std::size_t> (c)] = block.get() + static_cast<std::int64_t> (c) * stagingFrames;
    std::int64_t skip = 0;
    if (! renderThroughChain (rows.data(), frames, rendered, chain.latency, renderLength, skip, deliver))
        return false;
    // These point into `block`, so the next render overwrites the frames; they are not yet on the
    // output grid.
    for (std::int32_t c = 0; c < channels; ++c)
        delivered[static_cast<std::size_t> (c)] = rows[static_cast<std::size_t> (c)] + skip;
    return true;
}

void MasterEngine::putOnGrid (float* const* rows, std::int64_t frames) const noexcept
{
    for (std::int32_t c = 0; c < channels; ++c)
        for (std::int64_t i = 0; i < frames; ++i)
            rows[c][i] = quantiseToBits (rows[c][i], outputBits);
}

bool MasterEngine::renderStatisticsBlock (std::int32_t frames, std::int64_t renderLength, std::int64_t rendered,
                                          LevelStatistics& statistics) noexcept
{
    std::array<float*, 16> delivered {};
    std::int64_t deliver = 0;
    if (! renderDeliveredBlock (frames, renderLength, rendered, delivered, deliver))
        return false;
    // A block that lies wholly within the latency delivers nothing, which is no failure.
    if (deliver == 0)
        return true;
    // Quantising comes first so that the statistics measure the samples at the output's bit depth.
    putOnGrid (delivered.data(), deliver);
    std::array<const float*, 16> rows {};
    std::copy (delivered.begin(), delivered.end(), rows.begin());
    return statistics.process (rows.data(), channels, deliver);
}
} // namespace vantrel::session
