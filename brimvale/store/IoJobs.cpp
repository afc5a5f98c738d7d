#include "brimvale/store/IoJobs.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <utility>

namespace tamblet::brimvale
{
IoJobs::~IoJobs()
{
    std::deque<std::function<void()>> dropped;
    {
        std::unique_lock<std::mutex> held (lock);
        dropped.swap (waiting);
    }
    // Their captures go here, on the caller's thread, as they would have gone after a run.
    dropped.clear();
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this] { return live == 0; });
    for (auto& worker : workers)
        worker.thread.join();
}

void IoJobs::post (std::function<void()> job)
{
    const std::lock_guard<std::mutex> held (lock);
    joinEnded();
    waiting.push_back (std::move (job));
    // Every live thread that runs no job is about to take one; only what they leave needs one more.
    const auto free = static_cast<std::size_t> (live - running);
    if (live >= mostThreads || waiting.size() <= free)
        return;
    workers.emplace_back();
    const auto self = std::prev (workers.end());
    self->thread = std::thread ([this, self] { work (self); });
    ++live;
}

void IoJobs::work (std::list<Worker>::iterator self)
{
    std::unique_lock<std::mutex> held (lock);
    while (! waiting.empty())
    {
        auto job = std::move (waiting.front());
        waiting.pop_front();
        ++running;
        held.unlock();
        {
            // The job's captures (a project store, say, that closes its database as it goes) are
            // let go inside the run, before the job counts as finished.
            const auto run = std::move (job);
            if (run)
                run();
        }
        held.lock();
        --running;
        changed.notify_all();
    }
    self->ended = true;
    --live;
    changed.notify_all();
}

void IoJobs::joinEnded()
{
    for (auto worker = workers.begin(); worker != workers.end();)
    {
        if (! worker->ended)
        {
            ++worker;
            continue;
        }
        // Its loop is over: the thread does no more than leave.
        worker->thread.join();
        worker = workers.erase (worker);
    }
}

std::int32_t IoJobs::threads() const
{
    const std::lock_guard<std::mutex> held (lock);
    return live;
}

namespace
{
/** The part files this program's jobs write now, by full path, under their own lock. */
struct Claims
{
    std::mutex lock;
    std::multiset<juce::String> paths;
};

Claims& claims()
{
    static Claims all;
    return all;
}
} // namespace

PartFileClaim::PartFileClaim (juce::File part) : file (std::move (part))
{
    const std::lock_guard<std::mutex> held (claims().lock);
    claims().paths.insert (file.getFullPathName());
}

PartFileClaim::~PartFileClaim()
{
    const std::lock_guard<std::mutex> held (claims().lock);
    auto& paths = claims().paths;
    if (const auto found = paths.find (file.getFullPathName()); found != paths.end())
        paths.erase (found);
}

bool removeUnclaimedPart (const juce::File& part)
{
    const std::lock_guard<std::mutex> held (claims().lock);
    return claims().paths.count (part.getFullPathName()) == 0 && part.deleteFile();
}

bool IoJobs::stop (std::int32_t timeOutMs)
{
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard<std::mutex> held (lock);
        dropped.swap (waiting);
    }
    dropped.clear();
    std::unique_lock<std::mutex> held (lock);
    return changed.wait_for (held, std::chrono::milliseconds (std::max (timeOutMs, std::int32_t { 0 })),
                             [this] { return running == 0; });
}
} // namespace tamblet::brimvale
