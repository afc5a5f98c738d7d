/*
 * Lets a batch run on the job layer's pool: every call goes straight to the one `pool` member, and
 * its results come back unchanged. The adapter keeps no list of jobs, so cancel hands its id on
 * unchecked.
 */
#include "cli/SharedMasterPool.h"

#include <utility>

namespace tamblet::cli
{
SharedMasterPool::SharedMasterPool (int workers) : pool (workers)
{
}

std::int64_t SharedMasterPool::master (std::shared_ptr<const brimvale::SourceAudio> source, brimvale::MasterOrder order,
                                       std::shared_ptr<brimvale::MasterObserver> observer)
{
    // The source is shared and const, so handing it over copies no audio.
    return pool.master (std::move (source), std::move (order), std::move (observer));
}

std::int64_t SharedMasterPool::fit (std::shared_ptr<const brimvale::SourceAudio> source, brimvale::FitOrder order,
                                    std::shared_ptr<brimvale::MasterObserver> observer)
{
    return pool.fit (std::move (source), std::move (order), std::move (observer));
}

void SharedMasterPool::cancel (std::int64_t id)
{
    pool.cancel (id);
}

int SharedMasterPool::workerCount() const
{
    return pool.workerCount();
}

std::unique_ptr<BatchPool> makeSharedMasterPool (int workers)
{
    return std::make_unique<SharedMasterPool> (workers);
}
} // namespace tamblet::cli
