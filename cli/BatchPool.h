#pragma once

#include "core/jobs/FitOrder.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/MasterOrder.h"
#include "core/jobs/SourceAudio.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tamblet::cli
{
/** What a master batch asks of the pool that makes its masters: queue a master or a Knee fit
    (each job reporting to its observer) and cancel a job. Destroying it fails every job still
    waiting with "cancelled" and returns when the running ones have ended. */
class BatchPool
{
public:
    virtual ~BatchPool() = default;

    /** Queues a master of `source` and returns its job id. */
    virtual std::int64_t master (std::shared_ptr<const brimvale::SourceAudio> source, brimvale::MasterOrder order,
                                 std::shared_ptr<brimvale::MasterObserver> observer) = 0;

    /** Queues a Knee fit of `source` and returns its job id. */
    virtual std::int64_t fit (std::shared_ptr<const brimvale::SourceAudio> source, brimvale::FitOrder order,
                              std::shared_ptr<brimvale::MasterObserver> observer) = 0;

    /** Cancels a waiting or running job; an id that ended changes nothing. */
    virtual void cancel (std::int64_t id) = 0;

    /** How many jobs the pool runs at once, so that a batch hands it no more than that many at a
        time; 0 when it does not say, and the batch then hands it every job at once. */
    virtual int workerCount() const { return 0; }
};

/** Makes a batch's pool with a worker count (0: the pool's default). */
using BatchPoolMaker = std::function<std::unique_ptr<BatchPool> (int workers)>;
} // namespace tamblet::cli
