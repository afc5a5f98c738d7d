#include "core/numeric/WorkerTeam.h"

#include <algorithm>

namespace vantrel::session
{
WorkerTeam::~WorkerTeam()
{
    stopHelpers();
}

std::int32_t WorkerTeam::prepare (std::int32_t wanted) noexcept
{
    const std::int32_t target = std::clamp (wanted, 1, 64);
    if (target < members())
        stopHelpers();
    try
    {
        helpers.reserve (static_cast<std::size_t> (target - 1));
        while (members() < target)
            // A new helper joins from the next call on: no call runs while the team is prepared.
            helpers.emplace_back ([this, seen = generation] { helperLoop (seen); });
    }
    catch (...)
    {
        // A thread (or the room for one) could not be had: the team works with those it has.
    }
    return members();
}

void WorkerTeam::stopHelpers() noexcept
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    for (auto& t : helpers)
        if (t.joinable())
            t.join();
    helpers.clear();
    std::lock_guard<std::mutex> guard (lock);
    stopping = false;
}

void WorkerTeam::runIndices (std::int32_t indices, void* task, Trampoline call) noexcept
{
    if (indices <= 0)
        return;
    if (helpers.empty() || indices == 1)
    {
        for (std::int32_t i = 0; i < indices; ++i)
            call (task, i);
        return;
    }
    std::int32_t seats = 0;
    {
        std::lock_guard<std::mutex> guard (lock);
        std::fegetenv (&environment);
        currentTask = task;
        currentCall = call;
        count = indices;
        next = 0;
        unfinished = indices;
        // Only as many helpers as there are indices beside the caller's first are woken: the
        // others would wake for nothing and crowd the lock.
        seats = std::min (static_cast<std::int32_t> (helpers.size()), indices - 1);
        openSeats = seats;
        helpersInside = 0;
        ++generation;
    }
    if (seats == static_cast<std::int32_t> (helpers.size()))
        wake.notify_all();
    else
        for (std::int32_t i = 0; i < seats; ++i)
            wake.notify_one();
    work();

    // Every index is done once `unfinished` is 0, but a helper may still be about to look for
    // the next one: the call's record stays until all of them have left it, and no helper joins
    // it afterwards.
    std::unique_lock<std::mutex> guard (lock);
    settled.wait (guard, [this] { return unfinished == 0 && helpersInside == 0; });
    openSeats = 0;
    currentTask = nullptr;
    currentCall = nullptr;
}

void WorkerTeam::work() noexcept
{
    for (;;)
    {
        std::int32_t index;
        {
            std::lock_guard<std::mutex> guard (lock);
            if (next >= count)
                return;
            index = next++;
        }
        currentCall (currentTask, index);
        bool last;
        {
            std::lock_guard<std::mutex> guard (lock);
            last = --unfinished == 0;
        }
        if (last)
            settled.notify_all();
    }
}

void WorkerTeam::helperLoop (std::uint64_t seen) noexcept
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this, seen] { return stopping || (generation != seen && openSeats > 0); });
            if (stopping)
                return;
            seen = generation;
            --openSeats;
            ++helpersInside;
            std::fesetenv (&environment);
        }
        work();
        bool last;
        {
            std::lock_guard<std::mutex> guard (lock);
            last = --helpersInside == 0;
        }
        if (last)
            settled.notify_all();
    }
}
} // namespace vantrel::session
