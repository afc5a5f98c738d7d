/*
 * Holds rendered blocks in three rooms that change roles each round. The chain's sink appends
 * blocks to the filling room, and ending a round empties the measured room and advances the
 * counter from which the roles are derived.
 */
#include "core/engine/MeasureRounds.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
bool MeasureRounds::prepare (std::int32_t channelCount, std::int32_t blockFrames, std::int32_t roundBlocks) noexcept
{
    storage.reset();
    channels = block = blocksPerRound = 0;
    // Sixteen channels is also the size of the row table that walk fills.
    if (channelCount < 1 || channelCount > 16 || blockFrames < 1 || roundBlocks < 1)
        return false;
    const std::size_t floats = static_cast<std::size_t> (rooms) * static_cast<std::size_t> (channelCount)
                               * static_cast<std::size_t> (roundBlocks) * static_cast<std::size_t> (blockFrames);
    storage.reset (new (std::nothrow) float[floats]);
    if (storage == nullptr)
        return false;
    channels = channelCount;
    block = blockFrames;
    blocksPerRound = roundBlocks;
    reset();
    return true;
}

void MeasureRounds::reset() noexcept
{
    held.fill (0);
    round = 0;
    overfilled = 0;
}

float* MeasureRounds::row (std::int32_t room, std::int32_t k, std::int32_t c) const noexcept
{
    // Samples lie by room, then block, then channel. With 2 channels, 4 blocks a round and 512
    // frames, a room takes 4096 floats, so room 1, block 2, channel 1 starts at 4096 + 5 * 512 =
    // 6656.
    const std::size_t perRoom = static_cast<std::size_t> (channels) * static_cast<std::size_t> (blocksPerRound)
                                * static_cast<std::size_t> (block);
    return storage.get() + static_cast<std::size_t> (room) * perRoom
           + (static_cast<std::size_t> (k) * static_cast<std::size_t> (channels) + static_cast<std::size_t> (c))
                 * static_cast<std::size_t> (block);
}

void MeasureRounds::finishRound() noexcept
{
    // The emptied room is the next to be filled: in round 4 the rest room is 2, and in round 5 the
    // filling room is 2.
    held[static_cast<std::size_t> (restRoom())] = 0;
    ++round;
}

bool keepRoundBlock (void* context, const float* const* channels, int channelCount, int frames) noexcept
{
    auto* r = static_cast<MeasureRounds*> (context);
    if (r == nullptr || ! r->prepared())
        return false;
    std::int32_t& held = r->held[static_cast<std::size_t> (r->fillRoom())];
    if (channels == nullptr || channelCount != r->channels || frames != r->block || held >= r->blocksPerRound)
    {
        // The mark stays until the next reset, so a refused block can still be noticed after the
        // render.
        r->overfilled = 1;
        return false;
    }
    for (std::int32_t c = 0; c < channelCount; ++c)
    {
        if (channels[c] == nullptr)
        {
            r->overfilled = 1;
            return false;
        }
        std::copy (channels[c], channels[c] + frames, r->row (r->fillRoom(), held, c));
    }
    // Counted only once every channel is copied, so a block refused halfway is not walked.
    ++held;
    return true;
}
} // namespace vantrel::session
