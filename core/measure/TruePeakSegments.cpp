/*
 * Cuts a signal held in memory at block boundaries, runs one peak meter over each piece and merges
 * their readings into a caller's meter. `begin` lays out the pieces and primes the meters,
 * repeated `step` calls move each piece's position towards its end, and `fold` accepts the result
 * once all have arrived. `count` gates this order: it is nonzero only after a `begin` that
 * succeeded. While stepping, a worker writes only to the meter, position and failure flag of its
 * own index, so the pieces need no lock.
 */
#include "core/measure/TruePeakSegments.h"

#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <array>
#include <new>

namespace vantrel::session
{
bool TruePeakSegments::prepare (int segments, double sampleRate, int blockFrames, int channelCount,
                                TruePeakMeter::Readings readings, TruePeakMeter::Grid grid)
{
    meters.reset();
    meterCount = 0;
    count = 0;
    if (segments < 1 || segments > mostSegments || blockFrames < 1)
        return false;
    std::unique_ptr<TruePeakMeter[]> made (new (std::nothrow) TruePeakMeter[static_cast<size_t> (segments)]);
    if (made == nullptr)
        return false;
    try
    {
        for (int k = 0; k < segments; ++k)
            if (! made[static_cast<size_t> (k)].prepare (sampleRate, blockFrames, channelCount, readings, grid))
                return false;
    }
    catch (...)
    {
        return false;
    }
    // Handed over only once every meter is prepared; on an earlier return `made` frees them all.
    meters = std::move (made);
    meterCount = segments;
    block = blockFrames;
    return true;
}

std::int64_t TruePeakSegments::primeFrames() const noexcept
{
    // Rounds the history up to whole blocks: a history of 32 gives 512 for blocks of 512 and 40
    // for blocks of 20.
    const std::int64_t history = std::max (1, meters[0].historyFrames());
    return (history + block - 1) / block * block;
}

bool TruePeakSegments::begin (const float* const* channelData, int channelCount, std::int64_t frames, int segments) noexcept
{
    count = 0;
    if (segments < 1 || segments > meterCount || frames < 0 || channelCount < 1 || channelData == nullptr
        || channelCount > meters[0].preparedChannels())
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (channelData[c] == nullptr)
            return false;
    std::copy (channelData, channelData + channelCount, data.begin());
    channels = channelCount;
    total = frames;
    // Starts on the block grid, so that each segment is fed the blocks one meter is fed.
    const std::int64_t blocks = (frames + block - 1) / block;
    // Multiplying before dividing spreads the remainder: 1050 frames in blocks of 100 are 11
    // blocks, so four segments start at 0, 200, 500 and 800. With more segments than blocks some
    // are empty and count as through at once.
    for (int k = 0; k <= segments; ++k)
        starts[static_cast<size_t> (k)] = std::min (frames, blocks * k / segments * block);
    starts[static_cast<size_t> (segments)] = frames;

    std::array<const float*, 16> rows {};
    for (int k = 0; k < segments; ++k)
    {
        TruePeakMeter& meter = meters[static_cast<size_t> (k)];
        meter.reset();
        const std::int64_t start = starts[static_cast<size_t> (k)];
        // Clamped at the signal's start: segment 0 is primed with no frames, an early one with all
        // that precede it.
        const std::int64_t from = std::max<std::int64_t> (0, start - primeFrames());
        for (int c = 0; c < channelCount; ++c)
            rows[static_cast<size_t> (c)] = channelData[c] + from;
        if (! meter.prime (rows.data(), channelCount, static_cast<int> (start - from)))
            return false;
        positions[static_cast<size_t> (k)] = start;
        failedSegment[static_cast<size_t> (k)] = 0;
    }
    count = segments;
    return true;
}

void TruePeakSegments::feed (int k, std::int64_t frames) noexcept
{
    TruePeakMeter& meter = meters[static_cast<size_t> (k)];
    std::int64_t& at = positions[static_cast<size_t> (k)];
    const std::int64_t end = std::min (starts[static_cast<size_t> (k) + 1], at + std::max<std::int64_t> (0, frames));
    std::array<const float*, 16> rows {};
    while (at < end)
    {
        // Up to the next block boundary: a segment starts on one, so its blocks are the grid's.
        const std::int64_t n = std::min<std::int64_t> (end - at, block - at % block);
        for (int c = 0; c < channels; ++c)
            rows[static_cast<size_t> (c)] = data[static_cast<size_t> (c)] + at;
        if (! meter.process (rows.data(), channels, static_cast<int> (n)))
        {
            failedSegment[static_cast<size_t> (k)] = 1;
            // Jumping to the end lets `finished` turn true instead of stalling the measurement;
            // `fold` then refuses it by the flag.
            at = starts[static_cast<size_t> (k) + 1];
            return;
        }
        at += n;
    }
}

bool TruePeakSegments::step (WorkerTeam* team, std::int64_t frames) noexcept
{
    if (count == 0)
        return false;
    if (team != nullptr && team->members() > 1 && count > 1)
        team->run (count, [this, frames] (std::int32_t k) noexcept { feed (k, frames); });
    else
        for (int k = 0; k < count; ++k)
            feed (k, frames);
    return finished();
}

bool TruePeakSegments::finished() const noexcept
{
    if (count == 0)
        return false;
    for (int k = 0; k < count; ++k)
        if (positions[static_cast<size_t> (k)] < starts[static_cast<size_t> (k) + 1])
            return false;
    return true;
}

bool TruePeakSegments::fold (TruePeakMeter& meter) const noexcept
{
    if (! finished() || ! meter.isPrepared() || meter.preparedChannels() != meters[0].preparedChannels()
        || meter.oversampling() != meters[0].oversampling())
        return false;
    for (int k = 0; k < count; ++k)
        if (failedSegment[static_cast<size_t> (k)] != 0)
            return false;
    // A different readings mode has no accessor to check, so it is found by the first fold below,
    // after this reset. Order matters beyond the maxima: the last segment's histories and block
    // peak are the ones kept.
    meter.reset();
    for (int k = 0; k < count; ++k)
        if (! meter.fold (meters[static_cast<size_t> (k)]))
            return false;
    return true;
}

std::int64_t TruePeakSegments::segmentStart (int k) const noexcept
{
    // A k outside 0..count gives the end of the signal.
    return k >= 0 && k <= count ? starts[static_cast<size_t> (k)] : total;
}
} // namespace vantrel::session
