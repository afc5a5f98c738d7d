#pragma once

#include "core/measure/LimiterSegments.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The room a chain's limiter works through on a team: one wave of the limiter's input, whole
    blocks, which the members limit at once in segments of two seconds, each warmed up a second
    ahead of its start (`LimiterSegments`, going on from the chain's own limiter). A wave holds
    two seconds a member, so the room grows with the team and not with the signal. Prepared once
    for a limiter's shape; nothing in it allocates after that. */
struct LimiterWaves
{
    static constexpr double segmentSeconds = 2.0;
    static constexpr double warmupSeconds = 1.0;

    LimiterSegments segments;
    std::unique_ptr<float[]> input;     ///< channels × `waveFrames`, channel after channel
    double rate = 0.0;
    int block = 0;
    int channels = 0;
    LimiterLayout layout;
    std::int64_t segmentFrames = 0;     ///< whole blocks
    std::int64_t waveFrames = 0;        ///< a segment a member, whole blocks
    bool prepared = false;

    /** Sizes the room for a limiter prepared with `rate`, `block`, `channelCount` and `layout`,
        worked on by a team of `members` (2 or more; at most `LimiterSegments::mostSegments` are
        used). False, with nothing prepared, for a team of one, a limiter that would refuse, or
        memory that cannot be had. */
    bool prepare (double rate, int block, int channelCount, const LimiterLayout& layout, int members) noexcept;

    /** True when prepared for a limiter of this shape. */
    bool fits (double rate, int block, int channelCount, const LimiterLayout& layout) const noexcept;

    /** Channel c's row of the wave's input. */
    float* row (int c) noexcept { return input.get() + static_cast<std::int64_t> (c) * waveFrames; }

    /** The segments a wave of `frames` frames is split into: one per two seconds, at least one
        and no more than prepared. */
    int segmentsFor (std::int64_t frames) const noexcept;

    /** What `prepare` holds for that shape and team, the record included; 0 for a team of one or
        a limiter that would refuse. */
    static std::uint64_t bytes (double rate, int block, int channelCount, const LimiterLayout& layout, int members) noexcept;
};
} // namespace vantrel::session
