#pragma once

#include "core/jobs/FitOrder.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/MasterOrder.h"
#include "core/jobs/SourceAudio.h"

#include <cstdint>
#include <memory>

namespace tamblet::brimvale
{
/** The part of the master pool the master runner starts and cancels jobs through. The desktop
    program runs them on a `MasterPool` (`poolJobs`); a test hands the runner jobs of its own, so
    that the runner's logic is tried without mastering anything. Called on the message thread. */
class MasterJobs
{
public:
    virtual ~MasterJobs() = default;

    /** Queues a master of `source` and returns its job id (positive). */
    virtual std::int64_t master (std::shared_ptr<const SourceAudio> source, MasterOrder order,
                                 std::shared_ptr<MasterObserver> observer) = 0;

    /** Queues a precise fit of `source` and returns its job id (positive). */
    virtual std::int64_t fit (std::shared_ptr<const SourceAudio> source, FitOrder order,
                              std::shared_ptr<MasterObserver> observer) = 0;

    /** Cancels the job, waiting or running; its observer is told "cancelled" (or nothing, when
        the job had ended). */
    virtual void cancel (std::int64_t id) = 0;

    /** Measures the source ahead of any job; a null source does nothing. */
    virtual void keepMeasured (std::shared_ptr<const SourceAudio> source) = 0;

    /** Runs the job's pending search step before the other search steps. */
    virtual void prefer (std::int64_t id) = 0;
};

/** Jobs on a `MasterPool` of `workers` threads (0: the computer's threads less one, at least
    one). Destroying them fails every waiting job with "cancelled" and joins the workers. */
std::unique_ptr<MasterJobs> poolJobs (int workers);
} // namespace tamblet::brimvale
