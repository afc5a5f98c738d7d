#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The chain's blocks of a render held for the members that measure them later, so that the
    chain, the saturation of the measurement and the rest of it run at once on three members:
    in round r the chain fills one room, the saturation works on the room the chain filled in
    round r - 1 and the rest measures the room saturated in round r - 2. Each stage meets the
    blocks in the chain's order, one member at a time, so the render measures the bits it
    measures in line. Sized by `prepare`; the rounds allocate nothing. */
struct MeasureRounds
{
    static constexpr std::int32_t rooms = 3;

    std::int32_t channels = 0;
    std::int32_t block = 0;                     ///< frames per chain block
    std::int32_t blocksPerRound = 0;
    std::unique_ptr<float[]> storage;           ///< rooms x channels x blocksPerRound x block
    std::array<std::int32_t, rooms> held {};    ///< the blocks in each room
    std::uint32_t round = 0;                    ///< rounds finished since the reset
    std::uint8_t overfilled = 0;                ///< the chain gave a block that did not fit

    /** Room for `roundBlocks` blocks of `blockFrames` frames of 1 to 16 channels in each room.
        False, holding nothing, for a count not above 0 or when memory cannot be had. */
    bool prepare (std::int32_t channelCount, std::int32_t blockFrames, std::int32_t roundBlocks) noexcept;

    /** Empties the rooms for a new render. */
    void reset() noexcept;

    bool prepared() const noexcept { return storage != nullptr; }

    /** The frames the chain may be fed in one round: whole rounds of blocks. */
    std::int64_t roundFrames() const noexcept { return static_cast<std::int64_t> (blocksPerRound) * block; }

    std::int32_t fillRoom() const noexcept { return static_cast<std::int32_t> (round % rooms); }
    std::int32_t shapeRoom() const noexcept { return static_cast<std::int32_t> ((round + 2) % rooms); }
    std::int32_t restRoom() const noexcept { return static_cast<std::int32_t> ((round + 1) % rooms); }

    /** Blocks filled but not yet through the whole measurement. */
    bool inFlight() const noexcept { return held[static_cast<std::size_t> (shapeRoom())] + held[static_cast<std::size_t> (restRoom())] > 0; }

    /** Channel `c` of block `k` of a room. */
    float* row (std::int32_t room, std::int32_t k, std::int32_t c) const noexcept;

    /** Ends a round: the measured room is empty for the chain, and the rooms move on. */
    void finishRound() noexcept;

    /** Walks the blocks of a room in order: `stage (rows, k)` with the block's channel table. False
        as soon as the stage says so. */
    template <typename Stage>
    bool walk (std::int32_t room, Stage&& stage) const noexcept
    {
        std::array<float*, 16> rows {};
        for (std::int32_t k = 0; k < held[static_cast<std::size_t> (room)]; ++k)
        {
            for (std::int32_t c = 0; c < channels; ++c)
                rows[static_cast<std::size_t> (c)] = row (room, k, c);
            if (! stage (rows.data()))
                return false;
        }
        return true;
    }
};

/** Blocks per round for chain blocks of `block` frames: rounds of about 65536 frames, so that a
    team call is a small share of a round's work. */
constexpr std::int32_t roundBlocksFor (std::int32_t block) noexcept
{
    return block > 0 ? std::max (1, 65536 / block) : 1;
}

/** What `MeasureRounds::prepare` takes for rounds of `roundBlocksFor (block)` blocks. */
constexpr std::uint64_t measureRoundsBytes (std::int32_t channels, std::int32_t block) noexcept
{
    return static_cast<std::uint64_t> (MeasureRounds::rooms) * static_cast<std::uint64_t> (std::max (0, channels))
           * static_cast<std::uint64_t> (roundBlocksFor (block)) * static_cast<std::uint64_t> (std::max (0, block)) * sizeof (float);
}

/** The chain's block sink that keeps each block in the rooms' filling room (`context` is a
    `MeasureRounds`); false for a block of another size or channel count, or one too many. */
bool keepRoundBlock (void* context, const float* const* channels, int channelCount, int frames) noexcept;
} // namespace vantrel::session
