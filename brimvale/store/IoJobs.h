#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tamblet::brimvale
{
/** The master runner's file work, run away from the message thread on threads of its own: at
    most two jobs at a time, started in the order they were posted. A thread is started for a job
    that finds none free and ends once no job waits, so an idle program keeps no thread that
    wakes to look for work. A job reports its own results (by posting back to the message thread);
    nothing here catches or reports them. Its operations are called on the message thread. */
class IoJobs
{
public:
    IoJobs() = default;

    /** Drops the jobs not yet started and waits for a running one to end, however long it takes:
        a job may be inside the database or hold the project store's lock, and must never be cut
        off there. */
    ~IoJobs();

    IoJobs (const IoJobs&) = delete;
    IoJobs& operator= (const IoJobs&) = delete;

    /** Queues the job and returns at once. */
    void post (std::function<void()> job);

    /** Drops the jobs not yet started and waits up to `timeOutMs` for a running one; true when
        none is left in time. A negative time-out counts as 0. A running job goes on either way, and
        new jobs may be posted afterwards. */
    bool stop (std::int32_t timeOutMs);

    /** The threads that have not ended: none once every job posted has run or was dropped. */
    std::int32_t threads() const;

private:
    struct Worker
    {
        std::thread thread;
        bool ended = false;
    };

    /** A thread's loop: runs waiting jobs until none is left, then marks its worker ended. */
    void work (std::list<Worker>::iterator self);
    /** Joins the threads whose loops ended; called with the lock held. */
    void joinEnded();

    static constexpr std::int32_t mostThreads = 2;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> waiting;
    std::list<Worker> workers;
    std::int32_t live = 0;      ///< threads whose loop has not ended, under the lock
    std::int32_t running = 0;   ///< jobs taken up and not yet let go, under the lock
};

/** Marks a part file as one a running file job of this program writes, from before the file is
    made until the claim goes, so that opening its project does not take it for a leftover. Any
    thread; two claims on one file hold it until both went. */
class PartFileClaim
{
public:
    explicit PartFileClaim (juce::File part);
    ~PartFileClaim();

    PartFileClaim (const PartFileClaim&) = delete;
    PartFileClaim& operator= (const PartFileClaim&) = delete;

private:
    juce::File file;
};

/** Removes the part file unless a claim on it lives, the claims held still while it goes; true
    when it went. Any thread. */
bool removeUnclaimedPart (const juce::File& part);
} // namespace tamblet::brimvale
