#pragma once

#include "core/numeric/GrowBuffer.h"

#include <cstdint>

namespace vantrel::session
{
/** The delivery render's rounds on a lent team, sized when the engine is set up. In every round
    one member renders the next frames through the chain, another oversamples the frames the
    chain delivered in the round before, and three run the band split's shares over the frames
    oversampled in the round before that; so the statistics lag two rounds behind the chain and
    catch up in the rounds after its last frame. A round holds a fixed number of frames,
    whatever a step's budget, and the chain renders them in the blocks the step without a team
    renders, so the statistics come out with the same bits either way. */
struct DeliveryRounds
{
    /** Frames a round renders: a whole number of the chain's blocks, large enough that a team's
        hand-over costs little beside the round's work. */
    static constexpr std::int64_t roundFrames = 8 * 1024;

    std::int32_t channels = 0;         ///< channels the stores are sized for; 0 renders without rounds
    GrowBuffer<float> delivered;       ///< two rounds of the master's frames, `roundFrames` per channel (`deliveredRow`)
    GrowBuffer<float> oversampled;     ///< two rounds of four-times oversampled frames (`oversampledRound`)
    std::int64_t deliveredFrom[2] {};  ///< per round: the kept frame it starts at, when the master is kept
    std::int64_t deliveredFrames[2] {}; ///< per round: frames delivered and not yet oversampled
    std::int64_t oversampledFrames[2] {}; ///< per round: frames oversampled and not yet through the band split
    std::uint8_t current = 0;          ///< the round the chain fills next: 0 or 1

    /** Channel `c` of delivered round `round`: `roundFrames` values. */
    float* deliveredRow (std::int32_t round, std::int32_t c) noexcept
    {
        return delivered.data() + (static_cast<std::int64_t> (round) * channels + c) * roundFrames;
    }

    /** Oversampled round `round`: channel c from c x `oversampledStride`. */
    float* oversampledRound (std::int32_t round) noexcept
    {
        return oversampled.data() + static_cast<std::int64_t> (round) * channels * oversampledStride;
    }

    static constexpr std::int64_t oversampledStride = 4 * roundFrames; ///< values per channel of an oversampled round

    /** Frames of either kind still pending in the rounds. */
    bool pending() const noexcept
    {
        return deliveredFrames[0] + deliveredFrames[1] + oversampledFrames[0] + oversampledFrames[1] > 0;
    }

    /** The bytes the stores take for `channelCount` channels on a team of `members`: none
        without a team of two or more. */
    static std::uint64_t bytes (std::int32_t channelCount, std::int32_t members) noexcept
    {
        if (members < 2 || channelCount < 1)
            return 0;
        return sizeof (float) * 2 * static_cast<std::uint64_t> (channelCount) * static_cast<std::uint64_t> (roundFrames + oversampledStride);
    }

    /** Empties the rounds for a new render; the stores stay. */
    void clear() noexcept
    {
        deliveredFrom[0] = deliveredFrom[1] = 0;
        deliveredFrames[0] = deliveredFrames[1] = 0;
        oversampledFrames[0] = oversampledFrames[1] = 0;
        current = 0;
    }
};
} // namespace vantrel::session
