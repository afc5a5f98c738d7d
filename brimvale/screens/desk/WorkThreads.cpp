/*
 * Starts one thread per piece of work and keeps it beside a flag that the thread sets as its last
 * step. Each `run` joins the flagged threads before adding another, and the destructor joins the
 * rest.
 */
#include "brimvale/screens/desk/WorkThreads.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <utility>

namespace tamblet::brimvale
{
WorkThreads::~WorkThreads()
{
    for (auto& started : threads)
        if (started.thread.joinable())
            started.thread.join();
}

void WorkThreads::run (std::function<void()> work, std::function<void()> done)
{
    // A finished thread has at most its last instruction left, so joining it does not wait.
    std::erase_if (threads, [] (Started& started) {
        if (! started.finished->load (std::memory_order_acquire))
            return false;
        started.thread.join();
        return true;
    });

    // Shared by the thread and its entry, so the flag stays valid while the vector moves or erases
    // entries.
    auto finished = std::make_shared<std::atomic<bool>> (false);
    std::thread thread ([work = std::move (work), done = std::move (done), finished]() mutable {
        if (work)
            work();
        if (done)
            juce::MessageManager::callAsync (std::move (done));
        finished->store (true, std::memory_order_release);
    });
    threads.push_back ({ std::move (thread), std::move (finished) });
}
} // namespace tamblet::brimvale
