#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tamblet::brimvale
{
/** Runs pieces of work each on a thread of its own and hands each one's done step to the message
    thread. Unlike a detached thread, every thread it started is waited for when it is destroyed,
    so no work is still rewriting a file while the program ends. Its own calls are made on the
    message thread. */
class WorkThreads
{
public:
    WorkThreads() = default;
    /** Waits for every thread still running. */
    ~WorkThreads();

    WorkThreads (const WorkThreads&) = delete;
    WorkThreads& operator= (const WorkThreads&) = delete;

    /** Starts a thread that runs `work` and then posts `done` to the message thread (dropped when
        there is no message thread). Threads that have finished are let go first. */
    void run (std::function<void()> work, std::function<void()> done);

private:
    struct Started
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::vector<Started> threads;
};
} // namespace tamblet::brimvale
