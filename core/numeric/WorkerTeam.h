#pragma once

#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace vantrel::session
{
/** A fixed team of threads that runs the independent pieces of one step at once: the analysis
    pass's kinds, the damage grader's open windows. The helpers are started by `prepare`, before
    any processing, and wait between runs; `run` hands out the indices of one call and returns
    when every index is through, allocating nothing. The calling thread works as the team's last
    member, so a team of one runs everything on the caller, with no thread at all.

    Each helper takes the caller's floating-point environment (rounding, and on x86 the MXCSR's
    flush-to-zero and denormals-are-zero) before it runs an index, so a piece computes the same
    bits on any member. The pieces of one run must share nothing they write. One caller at a
    time; a team is neither copied nor moved. */
class WorkerTeam
{
public:
    WorkerTeam() noexcept = default;
    ~WorkerTeam();

    WorkerTeam (const WorkerTeam&) = delete;
    WorkerTeam& operator= (const WorkerTeam&) = delete;

    /** Makes the team `members` strong, the caller included (clamped to 1..64): the helpers it
        lacks are started, extra ones stopped. When a thread cannot be started the team keeps the
        members it has; the count reached is returned. */
    std::int32_t prepare (std::int32_t members) noexcept;

    /** The members, the caller included: 1 for a team never prepared. */
    std::int32_t members() const noexcept { return static_cast<std::int32_t> (helpers.size()) + 1; }

    /** Calls `task (i)` once for every `i` in 0..count-1, spread over the members, and returns
        when all are done. Indices are taken in rising order by whichever member is free, so a
        task must not depend on which member runs it, nor on the order of the others. `task` must
        not throw and must not call `run` on the same team. */
    template <typename Task>
    void run (std::int32_t count, Task&& task) noexcept
    {
        using Held = std::remove_reference_t<Task>;
        void* held = const_cast<void*> (static_cast<const void*> (std::addressof (task)));
        runIndices (count, held, [] (void* t, std::int32_t i) noexcept { (*static_cast<Held*> (t)) (i); });
    }

private:
    using Trampoline = void (*) (void*, std::int32_t) noexcept;

    void runIndices (std::int32_t count, void* task, Trampoline call) noexcept;
    void stopHelpers() noexcept;
    void helperLoop (std::uint64_t seen) noexcept;
    // Runs indices of the current call until none is left; the caller's lock is not held.
    void work() noexcept;

    std::vector<std::thread> helpers;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable settled;
    std::uint64_t generation = 0;     ///< rises with every call that helpers join
    bool stopping = false;
    void* currentTask = nullptr;
    Trampoline currentCall = nullptr;
    std::int32_t count = 0;
    std::int32_t next = 0;            ///< the next index to hand out, under the lock
    std::int32_t unfinished = 0;      ///< indices handed out or waiting, under the lock
    std::int32_t openSeats = 0;       ///< helpers the current call still takes, under the lock
    std::int32_t helpersInside = 0;   ///< helpers working on the current call, under the lock
    std::fenv_t environment {};       ///< the caller's floating-point environment for this call
};
} // namespace vantrel::session
