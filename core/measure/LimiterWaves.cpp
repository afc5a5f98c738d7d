/*
 * Sizes and holds the input room and the segment limiters with which a team limits a long signal
 * one wave at a time. `waveShape` turns rate, block and team size into segment and warm-up
 * lengths, and both `prepare` and `bytes` build on it, so the memory foretold follows the same
 * shape as the memory taken. `fits` tells whether an earlier `prepare` still serves a limiter, and
 * `segmentsFor` picks the split for a wave that may be shorter than the room.
 */
#include "core/measure/LimiterWaves.h"

#include "core/tuning/LimiterFootprint.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
namespace
{
struct WaveShape
{
    int segments = 0;
    std::int64_t segmentFrames = 0;
    std::int64_t warmupFrames = 0;
};

bool waveShape (double rate, int block, int members, WaveShape& shape) noexcept
{
    // The rate test is written as a negation so that NaN, which fails every comparison, is refused
    // too.
    if (members < 2 || block < 1 || ! (rate > 0.0 && rate <= 1.0e6))
        return false;
    // Rounds up to whole blocks: at 48000 Hz with blocks of 512, a segment of 60000 frames becomes
    // 60416 and a warm-up of 24000 becomes 24064.
    const auto wholeBlocks = [block] (double frames) {
        const auto n = static_cast<std::int64_t> (std::ceil (frames));
        return (n + block - 1) / block * block;
    };
    shape.segments = std::min (members, LimiterWaves::mostSegments);
    shape.segmentFrames = wholeBlocks (LimiterWaves::segmentSeconds * rate);
    shape.warmupFrames = wholeBlocks (LimiterWaves::warmupSeconds * rate);
    return true;
}

// What one limiter of that shape holds on the heap: its oversampled block, counted twice for the
// oversampler's own room of a block, its delay rings, its three sliding windows and its
// oversampler's tables and histories.
std::uint64_t limiterHeapBytes (const LimiterSizes& l) noexcept
{
    const LimiterFootprint& f = l.footprint;
    const auto channels = static_cast<std::uint64_t> (l.channels);
    const std::uint64_t floats = channels * (2 * static_cast<std::uint64_t> (l.oversampledBlock) + static_cast<std::uint64_t> (l.delayCapacity) + 1)
                                 + static_cast<std::uint64_t> (f.prototypeFloats + f.tableFloats + f.upHistoryFloats + f.downHistoryFloats
                                                               + f.upPositions + f.downPositions + f.cascadeCoefficientFloats
                                                               + f.cascadeStateFloats + f.cascadeScratchFloats + f.cascadePositions);
    const auto windowEntries = static_cast<std::uint64_t> (l.peakWindow + l.slowWindow + l.releaseWindow);
    return floats * sizeof (float) + windowEntries * 16;
}
} // namespace

bool LimiterWaves::prepare (double r, int b, int channelCount, const LimiterLayout& l, int members, int waveCount) noexcept
{
    // Cleared first, so that after a failure `fits` says no and `segmentsFor` answers 1.
    prepared = false;
    input.reset();
    WaveShape shape;
    if (channelCount < 1 || channelCount > 16 || waveCount < 1 || waveCount > 2 || ! waveShape (r, b, members, shape))
        return false;
    const std::int64_t frames = shape.segments * shape.segmentFrames;
    input.reset (new (std::nothrow) float[static_cast<std::size_t> (waveCount * channelCount * frames)]);
    // The segments start with default settings; `LimiterSegments::continueRun` gives them the
    // caller's on each call.
    if (input == nullptr || ! segments.prepare (shape.segments, r, b, channelCount, l, LimiterSettings {}, shape.warmupFrames))
    {
        input.reset();
        return false;
    }
    rate = r;
    block = b;
    channels = channelCount;
    layout = l;
    segmentFrames = shape.segmentFrames;
    waveFrames = frames;
    waves = waveCount;
    prepared = true;
    return true;
}

// Compares exactly, the rate included. The team size and the number of waves are not compared, so
// true says nothing about either.
bool LimiterWaves::fits (double r, int b, int channelCount, const LimiterLayout& l) const noexcept
{
    return prepared && r == rate && b == block && channelCount == channels && l.lookaheadMs == layout.lookaheadMs
           && l.factor == layout.factor && l.tapsPerPhase == layout.tapsPerPhase && l.useCascade == layout.useCascade;
}

int LimiterWaves::segmentsFor (std::int64_t frames) const noexcept
{
    if (! prepared || segmentFrames < 1)
        return 1;
    // Rounds down, so a segment is not made shorter than planned just to use another member: with
    // segments of 60416 frames, 200000 frames give 3 and 30000 give 1. Longer input stops at the
    // segments prepared.
    return static_cast<int> (std::clamp<std::int64_t> (frames / segmentFrames, 1, segments.segmentsPrepared()));
}

std::uint64_t LimiterWaves::bytes (double r, int b, int channelCount, const LimiterLayout& l, int members, int waveCount) noexcept
{
    WaveShape shape;
    LimiterSizes sizes;
    if (channelCount < 1 || channelCount > 16 || waveCount < 1 || waveCount > 2 || ! waveShape (r, b, members, shape)
        || ! limiterFootprintForChain (r, b, channelCount, l, sizes))
        return 0;
    const auto wave = static_cast<std::uint64_t> (waveCount) * static_cast<std::uint64_t> (channelCount)
                      * static_cast<std::uint64_t> (shape.segments * shape.segmentFrames);
    // The `LimiterSegments` record is a member and so already within sizeof (LimiterWaves); its
    // `bytes` adds only what it allocates.
    return sizeof (LimiterWaves) + wave * sizeof (float) + LimiterSegments::bytes (shape.segments, b, channelCount, limiterHeapBytes (sizes));
}

std::uint64_t LimiterWaves::waveBytes (double r, int b, int channelCount, const LimiterLayout& l, int members) noexcept
{
    // The record and the segments cancel out in the difference. Four members, two channels, 48000
    // Hz and blocks of 512 leave 2 × 241664 floats, or 1933312 bytes.
    const std::uint64_t one = bytes (r, b, channelCount, l, members, 1);
    // A second wave held adds exactly one wave's frames.
    return one != 0 ? bytes (r, b, channelCount, l, members, 2) - one : 0;
}
} // namespace vantrel::session
