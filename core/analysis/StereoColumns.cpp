/*
 * Splits a source of known length into time columns and reduces each to a width, a correlation and
 * an RMS level. `feed` adds frames to the open column's sums and calls `closeColumn` when a frame
 * reaches the column's end; that stores the three values and opens the next column through
 * `beginColumn`. `closed` is both the number of finished columns and the index of the open one, so
 * the steps depend on its order of change. Frames must arrive in sequence, since positions come
 * from `pushed` alone.
 */
#include "core/analysis/StereoColumns.h"

#include "core/analysis/AnalysisPlanners.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
namespace
{
// Returns null when memory cannot be had; the caller checks all three arrays together.
std::unique_ptr<float[]> zeros (std::int32_t n) noexcept
{
    std::unique_ptr<float[]> p (new (std::nothrow) float[static_cast<std::size_t> (n)]);
    if (p != nullptr)
        std::fill_n (p.get(), n, 0.0f);
    return p;
}
} // namespace

bool StereoColumns::prepare (std::int32_t channelCount, std::uint64_t frameCount, std::int32_t columnCount) noexcept
{
    prepared = 0;
    // Up to 2^53 a double holds every whole frame number exactly, which the edge arithmetic relies
    // on.
    if (channelCount < 1 || frameCount < 1 || frameCount > (std::uint64_t { 1 } << 53) || columnCount < 1
        || columnCount > 1048576)
        return false;

    channels = channelCount;
    frames = frameCount;
    // Never more columns than frames, so `framesPerColumn` is at least 1. Ten frames in four
    // columns give 2.5, with edges at 0, 2, 5, 7 and 10.
    columns = static_cast<std::int32_t> (std::min<std::uint64_t> (frameCount, static_cast<std::uint64_t> (columnCount)));
    framesPerColumn = static_cast<double> (frames) / static_cast<double> (columns);

    widths = zeros (columns);
    correlations = zeros (columns);
    rmsLevels = zeros (columns);
    if (widths == nullptr || correlations == nullptr || rmsLevels == nullptr)
        return false;

    prepared = 1;
    sums = {};
    maxRms = 0.0;
    pushed = 0;
    closed = 0;
    beginColumn();
    return true;
}

void StereoColumns::beginColumn() noexcept
{
    if (closed >= columns)
        return;
    // Both edges come from the same product, so neighbouring columns meet without gap or overlap.
    // The product may fall an ulp short of the source's length (1001 frames in 1000 columns), so
    // the last column ends at the last frame rather than leave it out.
    columnStart = static_cast<std::int64_t> (std::floor (closed * framesPerColumn));
    const double end = closed + 1 == columns ? static_cast<double> (frames) : std::floor ((closed + 1) * framesPerColumn);
    columnEnd = static_cast<std::int64_t> (std::min (end, static_cast<double> (frames)));
    sums = {};
}

bool StereoColumns::feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept
{
    // `pushed` never passes `frames`, so the unsigned subtraction cannot wrap.
    if (prepared == 0 || channelCount != channels || count < 0 || static_cast<std::uint64_t> (count) > frames - pushed)
        return false;
    if (count == 0)
        return true;
    // Checked after the empty block, which may therefore come without pointers.
    if (channelPointers == nullptr || channelPointers[0] == nullptr || (channels > 1 && channelPointers[1] == nullptr))
        return false;

    const float* left = channelPointers[0];
    const float* right = channels > 1 ? channelPointers[1] : left;
    for (std::int32_t i = 0; i < count && closed < columns; ++i)
    {
        const auto q = static_cast<std::int64_t> (pushed) + i;
        // The end is exclusive: with edges 0, 2 and 5, frame 2 closes the first column and is then
        // added to the second.
        while (closed < columns && q >= columnEnd)
            closeColumn();
        if (closed < columns && q >= columnStart)
            sums.add (left[i], right[i]);
    }

    pushed += static_cast<std::uint64_t> (count);
    // The last column ends at `frames`, which no frame index reaches, so the loop above cannot
    // close it.
    if (pushed == frames)
        while (closed < columns)
            closeColumn();
    return true;
}

void StereoColumns::closeColumn() noexcept
{
    if (closed >= columns)
        return;
    const std::int64_t span = std::max<std::int64_t> (columnEnd - columnStart, 0);
    const auto n = static_cast<std::uint64_t> (span);
    widths[closed] = static_cast<float> (sums.width (n));
    correlations[closed] = static_cast<float> (sums.correlation());
    // The sums cover both channels, hence 2n: four frames of left 0.5 and right 0 give sqrt(1 /
    // 8), about 0.354. The lower limit of 1 avoids dividing by zero for an empty span.
    const double rms = std::sqrt ((sums.leftSquares + sums.rightSquares) / (2.0 * static_cast<double> (std::max<std::uint64_t> (n, 1))));
    rmsLevels[closed] = static_cast<float> (rms);
    maxRms = ieeeMax (maxRms, rms);
    // Advanced before `beginColumn`, which takes the new column's edges from it.
    ++closed;
    beginColumn();
}
} // namespace vantrel::session
