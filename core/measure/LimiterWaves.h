#pragma once

#include "core/measure/LimiterSegments.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The room chains' limiters work through on a team: a wave of a limiter's input, whole blocks,
    which the members limit at once in segments of 1.25 seconds, each warmed up half a second
    ahead of its start (`LimiterSegments`, going on from the chain's own limiter): about one join
    in ten then runs its segment again, which costs less than a longer warm-up at every join. A wave holds a segment a
    member, for at most `mostSegments` members, so the room is bounded whatever the team and the
    signal. It may hold the waves of two chains at once, limited one after the other by the same
    segments. Prepared once for a limiter's shape; nothing in it allocates after that. */
struct LimiterWaves
{
    static constexpr double segmentSeconds = 1.25;
    static constexpr double warmupSeconds = 0.5;
    /** Each segment holds a limiter and its twin, a few hundred kilobytes: more than this many
        would cost more memory than their speed is worth beside a grading's renders. */
    static constexpr int mostSegments = 8;

    LimiterSegments segments;
    std::unique_ptr<float[]> input;     ///< per wave held: channels × `waveFrames`, channel after channel
    int waves = 1;                      ///< the chains' waves it holds at once, 1 or 2
    double rate = 0.0;
    int block = 0;
    int channels = 0;
    LimiterLayout layout;
    std::int64_t segmentFrames = 0;     ///< whole blocks
    std::int64_t waveFrames = 0;        ///< a segment a member, whole blocks
    bool prepared = false;

    /** Sizes the room for limiters prepared with `rate`, `block`, `channelCount` and `layout`,
        worked on by a team of `members` (2 or more; at most `mostSegments` are used), holding
        `waveCount` waves at once (1 or 2). False, with nothing prepared, for a team of one, a
        limiter that would refuse, or memory that cannot be had. */
    bool prepare (double rate, int block, int channelCount, const LimiterLayout& layout, int members, int waveCount = 1) noexcept;

    /** True when prepared for a limiter of this shape. */
    bool fits (double rate, int block, int channelCount, const LimiterLayout& layout) const noexcept;

    /** Channel c's row of the input of held wave `wave`. */
    float* row (int c, int wave = 0) noexcept
    {
        return input.get() + (static_cast<std::int64_t> (wave) * channels + c) * waveFrames;
    }

    /** The segments a wave of `frames` frames is split into: one per two seconds, at least one
        and no more than prepared. */
    int segmentsFor (std::int64_t frames) const noexcept;

    /** What `prepare` holds for that shape and team, the record included; 0 for a team of one or
        a limiter that would refuse. */
    static std::uint64_t bytes (double rate, int block, int channelCount, const LimiterLayout& layout, int members,
                                int waveCount = 1) noexcept;

    /** What one wave of that shape and team holds, every channel: the room a caller hands its
        frames through. 0 where `bytes` is. */
    static std::uint64_t waveBytes (double rate, int block, int channelCount, const LimiterLayout& layout, int members) noexcept;
};
} // namespace vantrel::session
