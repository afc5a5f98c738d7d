/*
 * Tracks the work done in a phase and passes it to the caller's callback. The reports all go
 * through call(), which stores a false answer in the cancelled flag. beginPhase must come before
 * tick or advance, as it sets the total and interval they work with.
 */
#include "core/chain/ProgressReporter.h"

#include <algorithm>
#include <limits>

namespace vantrel::session
{
bool ProgressReporter::call() noexcept
{
    if (cancelled)
        return false;
    if (callback == nullptr)
        return true;
    if (! callback (user, current, current.index, current.count))
        cancelled = true;
    return ! cancelled;
}

bool ProgressReporter::beginPhase (std::uint32_t phase, std::uint32_t index, std::uint32_t count, std::int64_t phaseTotal,
                                   std::int64_t frames) noexcept
{
    // The cancelled flag is not reset here, so a cancel in one phase also stops the next.
    current = { phase, index, count, 0.0, nullptr };
    total = std::max<std::int64_t> (0, phaseTotal);
    done = 0;
    lastReported = 0;
    // About 200 reports a phase, whatever its length.
    interval = std::max<std::int64_t> (1, frames / 200);
    return call();
}

bool ProgressReporter::tick() noexcept
{
    // A phase with a total of 0 leaves here, before the division.
    if (done >= total)
        return ! cancelled;
    ++done;
    // Moves along with done, so ticks do not use up the interval of advance.
    ++lastReported;
    if (cancelled || callback == nullptr)
        return ! cancelled;
    current.fraction = static_cast<double> (done) / static_cast<double> (total);
    current.detail = nullptr;
    return call();
}

bool ProgressReporter::advance (std::int64_t units) noexcept
{
    // Stops at the largest value instead of overflowing.
    if (units > 0)
        done = units > std::numeric_limits<std::int64_t>::max() - done ? std::numeric_limits<std::int64_t>::max() : done + units;
    if (callback != nullptr && ! cancelled && done - lastReported >= interval && done < total)
    {
        lastReported = done;
        return report (static_cast<double> (done) / static_cast<double> (total), nullptr);
    }
    return ! cancelled;
}

bool ProgressReporter::report (double fraction, const void* detail) noexcept
{
    if (cancelled || callback == nullptr)
        return ! cancelled;
    current.fraction = fraction;
    current.detail = detail;
    return call();
}

bool ProgressReporter::reportDone (const void* detail) noexcept
{
    return report (1.0, detail);
}
} // namespace vantrel::session
