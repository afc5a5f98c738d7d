#pragma once

#include "core/measure/TruePeakMeter.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
class WorkerTeam;

/** One true-peak measurement of a whole signal held in memory, split into segments that the
    members of a worker team measure at once, and folded to the bits one meter fed the signal
    block after block reads. Each segment's meter is primed with the frames just before its start,
    which is all an interpolator's state is, so every interpolated value is the one the single
    meter computes; maxima fold in any order. Segments start on multiples of the block, and each
    is fed in blocks of that grid. Prepared once; `begin`, `step` and `fold` allocate nothing. */
class TruePeakSegments
{
public:
    static constexpr int mostSegments = 64;

    /** Prepares `segments` meters (1..64) as `TruePeakMeter::prepare` does with the other
        arguments. False, with none prepared, when an argument is refused or memory runs out. */
    bool prepare (int segments, double sampleRate, int blockFrames, int channelCount,
                  TruePeakMeter::Readings readings, TruePeakMeter::Grid grid);

    /** The meters prepared: the most segments a measurement can have. 0 before `prepare`. */
    int preparedSegments() const noexcept { return meterCount; }

    /** The channels the meters were prepared for: the most a measurement can have. 0 before
        `prepare`. */
    int preparedChannels() const noexcept { return meterCount > 0 ? meters[0].preparedChannels() : 0; }

    /** Starts measuring `frames` frames of `channelCount` channels (the channels, not the table
        of them, must outlive the measurement, unchanged) in `segments` segments, 1..preparedSegments(). False, with no
        measurement running, for counts out of range or a missing channel. */
    bool begin (const float* const* channelData, int channelCount, std::int64_t frames, int segments) noexcept;

    /** Feeds every segment still short of its end up to `frames` more frames, the segments on the
        members of `team` at once (on the caller alone when it is null). True once every segment
        is through; false while some are not, or when no measurement runs. */
    bool step (WorkerTeam* team, std::int64_t frames) noexcept;

    /** True when the measurement started by `begin` is through. */
    bool finished() const noexcept;

    /** Folds the finished measurement into `meter` (prepared as the segments' meters): reset,
        then every segment in order, so that it reads, and flushes, as one meter fed the whole
        signal. False while the measurement is not through, leaving `meter` as it was; false also
        when `meter` is not prepared alike, after which it reads nothing of the signal. */
    bool fold (TruePeakMeter& meter) const noexcept;

    /** Where segment k starts, in frames; segment k ends where k + 1 starts, the last at the end. */
    std::int64_t segmentStart (int k) const noexcept;

private:
    // The frames a meter is primed with: whole blocks, so that the interpolators' positions in
    // their histories come out as one meter's do, and never fewer than a history holds.
    std::int64_t primeFrames() const noexcept;
    void feed (int k, std::int64_t frames) noexcept;

    std::unique_ptr<TruePeakMeter[]> meters;
    int meterCount = 0;
    int block = 1;
    std::array<const float*, 16> data {};
    int channels = 0;
    std::int64_t total = 0;
    int count = 0;                                   ///< segments of the running measurement, 0 when none runs
    std::array<std::int64_t, mostSegments + 1> starts {};
    std::array<std::int64_t, mostSegments> positions {};
    std::array<std::uint8_t, mostSegments> failedSegment {};
};
} // namespace vantrel::session
