#include "brimvale/store/IoJobs.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace tamblet::brimvale
{
IoJobs::IoJobs()
    : pool (2)
{
}

IoJobs::~IoJobs()
{
    // JUCE's own destructor waits five seconds and then kills a thread whose job still runs,
    // which could leave SQLite's file half-written or the store's lock held for good. A negative
    // time-out waits until the running job ends, so the pool's destructor finds only idle threads.
    pool.removeAllJobs (false, -1);
}

void IoJobs::post (std::function<void()> job)
{
    // The pool deletes a finished job after it has told its waiters, so the job's captures (a
    // project store, say, that closes its database as it goes) would die where no one waits for
    // them. They are let go inside the run instead, before the job counts as finished.
    pool.addJob ([job = std::move (job)]() mutable
                 {
                     const auto run = std::move (job);
                     if (run)
                         run();
                 });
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
    // JUCE reads a negative time-out as "wait for ever"; here it is the same as none at all.
    return pool.removeAllJobs (false, std::max (timeOutMs, std::int32_t { 0 }));
}
} // namespace tamblet::brimvale
