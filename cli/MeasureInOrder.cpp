/*
 * Measures files on several threads while handing the outcomes over in the order given. Workers
 * draw file indices from SharedWork and store each outcome or exception in the slot of that index;
 * the calling thread waits for slot 0, then 1, and so on, and passes each on. One file or one
 * thread takes a plain loop instead. All workers are joined before measureInOrder returns or
 * throws, because they hold references to its locals and arguments.
 */
#include "cli/MeasureInOrder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tamblet::cli
{
namespace
{
// Once done is true, either outcome or failure is set, not both.
struct Slot
{
    std::optional<MeasureOutcome> outcome;
    std::exception_ptr failure;
    bool done = false;
};

class SharedWork
{
public:
    explicit SharedWork (std::size_t count) : slots (count) {}

    /** The next file nobody has taken, or none. */
    std::optional<std::size_t> take() noexcept
    {
        // Each call gets a different index without a lock. The counter runs past the end: 3 files
        // and 2 threads leave it at 5, so the index is tested before use.
        const std::size_t i = next.fetch_add (1);
        if (i < slots.size() && ! stopping.load())
            return i;
        return std::nullopt;
    }

    void finish (std::size_t i, std::optional<MeasureOutcome> outcome, std::exception_ptr failure)
    {
        {
            // The inner block frees the mutex before the notification, so the woken thread need
            // not wait for it again.
            const std::lock_guard lock (mutex);
            slots[i].outcome = std::move (outcome);
            slots[i].failure = std::move (failure);
            slots[i].done = true;
        }
        ready.notify_all();
    }

    // The slot is used after the lock is released. That relies on a worker writing its slot once,
    // before done is seen, and on slots never changing size.
    Slot& wait (std::size_t i)
    {
        std::unique_lock lock (mutex);
        ready.wait (lock, [&] { return slots[i].done; });
        return slots[i];
    }

    /** Files not yet started are left alone, so a failure thrown on ends the run promptly. */
    void stop() noexcept { stopping.store (true); }

private:
    std::vector<Slot> slots;
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::condition_variable ready;
};

void work (SharedWork& shared, SourceFactory& factory, const std::vector<StreamingService>& services,
           const std::vector<std::string>& files)
{
    Measurer measurer (factory, services);
    while (const auto i = shared.take())
    {
        // An exception that left a thread's function would end the program, so it is stored for
        // the calling thread to throw again.
        try
        {
            shared.finish (*i, measurer.measure (files[*i], nullptr), nullptr);
        }
        catch (...)
        {
            shared.finish (*i, std::nullopt, std::current_exception());
        }
    }
}
} // namespace

unsigned measuringThreads (std::size_t files) noexcept
{
    // hardware_concurrency may give 0 when the count is unknown. On 8 cores, 3 files get 3 threads
    // and 20 files get 8.
    const unsigned cores = std::max (1u, std::thread::hardware_concurrency());
    return static_cast<unsigned> (std::min<std::size_t> (files, cores));
}

void measureInOrder (SourceFactory& factory, const std::vector<StreamingService>& services,
                     const std::vector<std::string>& files, unsigned threads,
                     const std::function<void (const std::string&, const MeasureOutcome&)>& take)
{
    if (files.empty())
        return;
    if (threads <= 1 || files.size() == 1)
    {
        Measurer measurer (factory, services);
        for (const auto& file : files)
            take (file, measurer.measure (file, nullptr));
        return;
    }

    SharedWork shared (files.size());
    std::vector<std::thread> workers;
    // Reserved so that adding a worker never has to move the threads already running.
    workers.reserve (threads);
    for (unsigned t = 0; t < threads; ++t)
    {
        try
        {
            workers.emplace_back (work, std::ref (shared), std::ref (factory), std::cref (services), std::cref (files));
        }
        catch (const std::system_error&)
        {
            break; // fewer threads than asked for still measure every file
        }
    }
    // With no thread at all, this one does the work before handing anything over.
    if (workers.empty())
        work (shared, factory, services, files);

    // Destroying a thread that was not joined ends the program, so both ways out call this.
    auto joinAll = [&workers] {
        for (auto& worker : workers)
            worker.join();
    };
    try
    {
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            Slot& slot = shared.wait (i);
            if (slot.failure)
                std::rethrow_exception (slot.failure);
            take (files[i], *slot.outcome);
            slot.outcome.reset(); // a handed-over report is not kept until the end
        }
    }
    catch (...)
    {
        // Must come before the join, which would otherwise last until every remaining file was
        // measured; files already begun still finish. An exception from take ends up here too.
        shared.stop();
        joinAll();
        throw;
    }
    joinAll();
}
} // namespace tamblet::cli
