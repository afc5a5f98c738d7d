#pragma once

#include "core/jobs/FitOrder.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/MasterOrder.h"
#include "core/jobs/SourceAudio.h"

#include <cstdint>
#include <memory>

namespace tamblet::brimvale
{
/** Runs master requests on a fixed set of worker threads. Each source is measured once, ahead of
    the jobs that need it, and its analysis shared; each job reports to its own observer. One
    mutex and one condition variable guard the queues; jobs run outside the lock, each with an
    atomic cancel flag of its own. */
class MasterPool
{
public:
    /** Starts `workers` threads; 0 or less means the hardware threads less one, at least 1. */
    explicit MasterPool (int workers);

    /** Fails every waiting request with "cancelled", cancels the running ones and joins every
        worker. */
    ~MasterPool();

    MasterPool (const MasterPool&) = delete;
    MasterPool& operator= (const MasterPool&) = delete;

    /** Queues a master of `source` and returns its job id. */
    std::int64_t master (std::shared_ptr<const SourceAudio> source, MasterOrder order, std::shared_ptr<MasterObserver> observer);

    /** Queues a Knee fit of `source` and returns its job id. */
    std::int64_t fit (std::shared_ptr<const SourceAudio> source, FitOrder order, std::shared_ptr<MasterObserver> observer);

    /** Makes sure the source is measured; an empty pointer does nothing. */
    void keepMeasured (std::shared_ptr<const SourceAudio> source);

    /** Cancels the job, waiting or running; an id that ended changes nothing. */
    void cancel (std::int64_t id);

    /** Moves the job's pending search step to the front of the steps. */
    void prefer (std::int64_t id);

    /** The number of worker threads. */
    int workerCount() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

/** The workers a pool asked for `requested` starts on a machine with `hardwareThreads`: the
    request when positive, else the hardware threads less one, at least 1. */
int poolWorkerCount (int requested, unsigned hardwareThreads) noexcept;

/** The threads one entry of a pool with `workers` workers may work on at once, its own worker
    included, when `busy` entries (itself among them) share a machine of `hardwareThreads`: the
    threads divided among as many of them as can run, from 1 to 64. */
int poolTeamMembers (int busy, int workers, unsigned hardwareThreads) noexcept;
} // namespace tamblet::brimvale
