/*
 * Fills a list with cleared points and later turns their sums into means, both in bounded steps
 * that resume where the last one stopped. After begin, prepareStep works through clearing,
 * reserving and growing, and finishStep then walks the points in order. The job state and
 * finishPosition carry the progress between calls.
 */
#include "core/engine/PointStore.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
double pointMean (double sum, std::int64_t counted, std::int64_t leftOut) noexcept
{
    const std::int64_t frames = counted - leftOut;
    // A sum of 6 over 4 counted frames with 1 left out gives 6 / 3 = 2.
    return frames != 0 ? sum / static_cast<double> (frames) : 0.0;
}

void PointStore::begin (std::int32_t targetPoints) noexcept
{
    target = std::max (0, targetPoints);
    valid = 0;
    finished = 0;
    totalCounted = 0;
    totalLeftOut = 0;
    job = clearing;
    unitsDone = 0;
    finishPosition = 0;
    runningCounted = 0;
    runningLeftOut = 0;
}

bool PointStore::prepareStep (std::int32_t units) noexcept
{
    std::int64_t left = units;

    // With 2 old points, a target of 5 and 4 units, one call removes both, reserves and appends 1;
    // the next appends 4.
    while (left > 0 && job != ready)
    {
        if (job == clearing)
        {
            if (points.empty())
            {
                job = reserving;
                continue;
            }
            points.pop_back();
            --left;
            ++unitsDone;
        }
        else if (job == reserving)
        {
            try
            {
                points.reserve (static_cast<std::size_t> (target));
            }
            catch (const std::bad_alloc&)
            {
                // No unit is spent here; ProbePass::prepareStores takes a step of zero units that
                // is not ready as failure.
                return false;
            }
            --left;
            ++unitsDone;
            job = growing;
        }
        else
        {
            const auto have = static_cast<std::int64_t> (points.size());
            const auto k = std::min (left, static_cast<std::int64_t> (target) - have);
            // The room was reserved, so appending never allocates.
            points.resize (static_cast<std::size_t> (have + k));
            left -= k;
            unitsDone += k;
            if (static_cast<std::int64_t> (points.size()) == target)
                job = ready;
        }
    }

    return job == ready;
}

bool PointStore::finishStep (std::uint32_t units) noexcept
{
    // Means overwrite their sums, so a second pass would divide them again.
    if (finished != 0)
        return true;

    const auto count = static_cast<std::int64_t> (points.size());
    const auto end = std::min (finishPosition + static_cast<std::int64_t> (units), count);

    for (; finishPosition < end; ++finishPosition)
    {
        auto& p = points[static_cast<std::size_t> (finishPosition)];
        p.value = pointMean (p.value, p.counted, p.leftOut);
        runningCounted += p.counted;
        runningLeftOut += p.leftOut;
    }

    if (finishPosition < count)
        return false;

    totalCounted = runningCounted;
    totalLeftOut = runningLeftOut;
    // An empty store finishes too, but is not valid.
    valid = totalCounted > 0 && totalLeftOut == 0 ? 1 : 0;
    finished = 1;
    return true;
}
} // namespace vantrel::session
