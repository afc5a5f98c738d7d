/*
 * Splits a signal held in memory into segments, limits them at once and then checks each join, so
 * that the output matches one limiter fed from start to end. `run` and `continueRun` both end in
 * `limitAll`, which lays out the segment starts, has `limitSegment` work on each segment, and
 * walks the joins in order on the calling thread. The segments share the input and output
 * pointers, but each writes just its own range of the output, its own limiters, its own warm-up
 * room and its own failure flag. `prepare` must have succeeded first, because a run asks for no
 * more segments than it made.
 */
#include "core/measure/LimiterSegments.h"

#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace vantrel::session
{
bool LimiterSegments::prepare (int segments, double rate, int block, int channelCount, const LimiterLayout& layout,
                               const LimiterSettings& settings, std::int64_t warmupFrames)
{
    // The old limiters and room go before new ones are made, and `prepared` stays 0 until
    // everything has succeeded. After a failure, `limitAll` therefore refuses any segment count.
    limiters.reset();
    warmups.reset();
    prepared = 0;
    count = 0;
    if (segments < 1 || segments > mostSegments || block < 1 || channelCount < 1 || channelCount > 16 || warmupFrames < 0)
        return false;
    // Rounded up to whole blocks, so that a warm-up counted back from a segment's start also
    // begins on the block grid: 1000 frames with blocks of 512 become 1024.
    const std::int64_t length = (warmupFrames + block - 1) / block * block;
    std::unique_ptr<PeakLimiter[]> made (new (std::nothrow) PeakLimiter[static_cast<std::size_t> (2 * segments)]);
    std::unique_ptr<float[]> room (new (std::nothrow) float[static_cast<std::size_t> (segments * channelCount * block)]);
    if (made == nullptr || room == nullptr)
        return false;
    // An exception while a limiter is prepared or configured ends as false, like a refusal; the
    // local pointers free what was made so far.
    try
    {
        for (int i = 0; i < 2 * segments; ++i)
        {
            PeakLimiter& l = made[static_cast<std::size_t> (i)];
            if (! l.prepare (rate, block, channelCount, layout))
                return false;
            l.configure (settings);
            l.reset();
        }
    }
    catch (...)
    {
        return false;
    }
    limiters = std::move (made);
    warmups = std::move (room);
    prepared = segments;
    blockFrames = block;
    channels = channelCount;
    warmupLength = length;
    return true;
}

std::uint64_t LimiterSegments::bytes (int segments, int block, int channelCount, std::uint64_t limiterBytes) noexcept
{
    // Negative counts become 0 before the conversion, as they would wrap to huge unsigned values
    // otherwise.
    const auto s = static_cast<std::uint64_t> (std::max (segments, 0));
    return s * (2 * (sizeof (PeakLimiter) + limiterBytes) + static_cast<std::uint64_t> (std::max (channelCount, 0))
                                                                  * static_cast<std::uint64_t> (std::max (block, 0)) * sizeof (float));
}

bool LimiterSegments::feed (PeakLimiter& limiter, float* const* rows, std::int64_t from, std::int64_t to) noexcept
{
    // Calls of one block on the block grid, as the single limiter is fed: it settles its gains at
    // the end of each call, so the calls must fall alike.
    std::array<float*, 16> at {};
    LimiterTraces none;
    // `rows` point at frame `from`, hence the offset p - from. With blocks of 512, frames 1024 to
    // 2500 go in calls of 512, 512 and 452; a short call can fall only at the signal's end, since
    // the other segment bounds lie on the grid.
    for (std::int64_t p = from; p < to; p += blockFrames)
    {
        const auto n = static_cast<int> (std::min<std::int64_t> (blockFrames, to - p));
        for (int c = 0; c < channels; ++c)
            at[static_cast<std::size_t> (c)] = rows[c] + (p - from);
        if (! limiter.process (at.data(), channels, n, none))
            return false;
    }
    return true;
}

bool LimiterSegments::warmUp (int k, PeakLimiter& limiter) noexcept
{
    // The limiter works in place, so the warm-up's input goes through a block of room of the
    // segment's own, one call at a time, on the block grid as the single limiter is fed.
    const std::int64_t start = starts[static_cast<std::size_t> (k)];
    // Near the signal's beginning the warm-up is cut short at frame 0. With a warm-up of 1024
    // frames, a segment starting at 1536 warms up from 512, and one starting at 512 from 0.
    const std::int64_t from = std::max<std::int64_t> (0, start - warmupLength);
    // Each segment has its own stretch of the room, so warm-ups running at the same time never
    // write to the same block.
    float* room = warmups.get() + static_cast<std::size_t> (k) * static_cast<std::size_t> (channels) * static_cast<std::size_t> (blockFrames);
    std::array<float*, 16> rows {};
    for (int c = 0; c < channels; ++c)
        rows[static_cast<std::size_t> (c)] = room + static_cast<std::size_t> (c) * static_cast<std::size_t> (blockFrames);
    limiter.reset();
    LimiterTraces none;
    for (std::int64_t p = from; p < start; p += blockFrames)
    {
        const auto n = static_cast<int> (std::min<std::int64_t> (blockFrames, start - p));
        for (int c = 0; c < channels; ++c)
        {
            float* row = rows[static_cast<std::size_t> (c)];
            std::copy (in[c] + p, in[c] + p + n, row);
            // Touches only the last sample of each channel in the final warm-up call, so the
            // difference has no time to die away before the join is checked.
            if (k == plantedWarmupFault && p + n == start)
                row[n - 1] = std::nextafter (row[n - 1], 2.0f);
        }
        if (! limiter.process (rows.data(), channels, n, none))
            return false;
    }
    return true;
}

void LimiterSegments::limitSegment (int k) noexcept
{
    PeakLimiter& limiter = k == 0 && continued != nullptr ? *continued : limiters[static_cast<std::size_t> (2 * k)];
    PeakLimiter& twin = limiters[static_cast<std::size_t> (2 * k + 1)];
    const std::int64_t start = starts[static_cast<std::size_t> (k)];
    const std::int64_t end = starts[static_cast<std::size_t> (k) + 1];
    bool ok = true;
    if (k == 0)
    {
        // The first segment starts where the signal does: afresh, or on from the caller's limiter.
        if (continued == nullptr)
            limiter.reset();
    }
    else
        ok = warmUp (k, limiter) && twin.takeState (limiter); // the twin keeps the state the segment starts from
    // The warm-up's frames belong to the segments before this one and are counted there; without
    // the restart they would be counted twice.
    limiter.restartStatistics();
    std::array<float*, 16> rows {};
    for (int c = 0; c < channels; ++c)
    {
        // The limiter works in place, so the input is copied to the output first. The input itself
        // must stay untouched, because later segments read their warm-ups from it while this one
        // is being limited.
        std::copy (in[c] + start, in[c] + end, out[c] + start);
        rows[static_cast<std::size_t> (c)] = out[c] + start;
    }
    ok = ok && feed (limiter, rows.data(), start, end);
    failedSegment[static_cast<std::size_t> (k)] = ok ? 0 : 1;
}

// Has to be called in segment order: counts add up and maxima take the larger, but `currentRun` is
// overwritten, so that the last segment folded decides it.
void LimiterSegments::foldStatistics (const PeakLimiter& limiter) noexcept
{
    const PeakLimiter::Statistics& s = limiter.statistics();
    folded.cutFrames += s.cutFrames;
    folded.examinedFrames += s.examinedFrames;
    folded.cutRuns += s.cutRuns;
    folded.cutFramesAgain += s.cutFramesAgain;
    folded.longestRun = std::max (folded.longestRun, s.longestRun);
    folded.currentRun = s.currentRun;
    folded.maxCutDb = std::max (folded.maxCutDb, s.maxCutDb);
    for (std::size_t i = 0; i < std::size (folded.cutHistogram); ++i)
        folded.cutHistogram[i] += s.cutHistogram[i];
    largestPeak = std::max (largestPeak, limiter.maximumPeak());
}

bool LimiterSegments::run (const float* const* input, float* const* output, int channelCount, std::int64_t frames, int segments,
                           WorkerTeam* team) noexcept
{
    return limitAll (nullptr, input, output, channelCount, frames, segments, team);
}

bool LimiterSegments::continueRun (PeakLimiter& limiter, const LimiterSettings& settings, const float* const* input,
                                   float* const* output, int channelCount, std::int64_t frames, int segments, WorkerTeam* team) noexcept
{
    if (prepared == 0 || channelCount != channels)
        return false;
    // Covers all prepared limiters, among them one that came from a caller through the swap at the
    // end of an earlier call. The caller's own limiter is not configured here.
    for (int i = 0; i < 2 * prepared; ++i)
        limiters[static_cast<std::size_t> (i)].configure (settings);
    return limitAll (&limiter, input, output, channelCount, frames, segments, team);
}

bool LimiterSegments::limitAll (PeakLimiter* first, const float* const* input, float* const* output, int channelCount,
                                std::int64_t frames, int segments, WorkerTeam* team) noexcept
{
    count = 0;
    rerunCount = 0;
    folded = PeakLimiter::Statistics {};
    largestPeak = 0.0f;
    continued = nullptr;
    if (segments < 1 || segments > prepared || channelCount != channels || frames < 0 || input == nullptr || output == nullptr)
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (input[c] == nullptr || output[c] == nullptr)
            return false;
    // The caller's limiter counts on from what it counted: its figures so far open the fold, and
    // segment 0 counts afresh like the others.
    if (first != nullptr)
    {
        folded = first->statistics();
        largestPeak = first->maximumPeak();
        first->restartStatistics();
    }
    continued = first;
    in = input;
    out = output;
    total = frames;
    const std::int64_t blocks = (frames + blockFrames - 1) / blockFrames;
    // The division comes before the multiplication by the block, which keeps the starts on the
    // grid. 2500 frames in blocks of 512 make 5 blocks; two segments then start at 0 and 1024 and
    // end at 2500. With fewer blocks than segments some segments are empty, and `feed` makes no
    // call for those.
    for (int k = 0; k <= segments; ++k)
        starts[static_cast<std::size_t> (k)] = std::min (frames, blocks * k / segments * blockFrames);
    starts[static_cast<std::size_t> (segments)] = frames;
    rerun.fill (0);
    count = segments;

    // The joins below read every segment's flag and limiter, so `team->run` must not return before
    // all segments are done.
    if (team != nullptr && team->members() > 1 && segments > 1)
        team->run (segments, [this] (std::int32_t k) noexcept { limitSegment (k); });
    else
        for (int k = 0; k < segments; ++k)
            limitSegment (k);
    // Segment 0 has no earlier state to run again from, so its failure ends the run. A later
    // segment that fails is run again below.
    if (failedSegment[0] != 0)
        return false;

    // The joins in order: `held` is the limiter whose state is the single limiter's at the
    // current segment's end.
    PeakLimiter* held = first != nullptr ? first : &limiters[0];
    foldStatistics (*held);
    for (int k = 1; k < segments; ++k)
    {
        PeakLimiter& limiter = limiters[static_cast<std::size_t> (2 * k)];
        const PeakLimiter& twin = limiters[static_cast<std::size_t> (2 * k + 1)];
        // On a match the segment's output stands and its limiter becomes `held`. On a mismatch
        // `held` stays and limits the segment itself: if segment 2 of 4 differs, the limiter of
        // segment 1 goes on through segment 2, and its state is then compared with the twin of
        // segment 3.
        if (failedSegment[static_cast<std::size_t> (k)] == 0 && held->sameState (twin))
        {
            foldStatistics (limiter);
            held = &limiter;
            continue;
        }
        const std::int64_t start = starts[static_cast<std::size_t> (k)];
        const std::int64_t end = starts[static_cast<std::size_t> (k) + 1];
        std::array<float*, 16> rows {};
        for (int c = 0; c < channels; ++c)
        {
            // The first attempt overwrote this stretch of the output in place, so the input is
            // copied again.
            std::copy (in[c] + start, in[c] + end, out[c] + start);
            rows[static_cast<std::size_t> (c)] = out[c] + start;
        }
        // What `held` counted so far is already folded; only the frames of this segment may be
        // added next.
        held->restartStatistics();
        if (! feed (*held, rows.data(), start, end))
            return false;
        foldStatistics (*held);
        rerun[static_cast<std::size_t> (k)] = 1;
        ++rerunCount;
    }
    if (first != nullptr)
    {
        // The limiter that ends in the true state changes places with the caller's, which the
        // next warm-ups start afresh from anyway; nothing is copied or allocated.
        if (held != first)
            std::swap (*first, *held);
        // After the restart and a possible swap, the limiter's own figures cover only part of the
        // signal, so the folded totals replace them.
        first->takeStatistics (folded, largestPeak);
    }
    return true;
}

// For k equal to the last run's segment count this is the signal's end, so segment k's length is
// the difference between the starts of k + 1 and k.
std::int64_t LimiterSegments::segmentStart (int k) const noexcept
{
    return k >= 0 && k <= count ? starts[static_cast<std::size_t> (k)] : total;
}
} // namespace vantrel::session
