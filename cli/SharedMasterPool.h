#pragma once

#include "cli/BatchPool.h"
#include "core/jobs/MasterPool.h"

namespace tamblet::cli
{
/** A batch's pool that is the job layer's `MasterPool`. */
class SharedMasterPool final : public BatchPool
{
public:
    /** A pool of `workers` threads; 0 or less: the hardware threads less one, at least 1. */
    explicit SharedMasterPool (int workers);

    std::int64_t master (std::shared_ptr<const brimvale::SourceAudio> source, brimvale::MasterOrder order,
                         std::shared_ptr<brimvale::MasterObserver> observer) override;
    std::int64_t fit (std::shared_ptr<const brimvale::SourceAudio> source, brimvale::FitOrder order,
                      std::shared_ptr<brimvale::MasterObserver> observer) override;
    void cancel (std::int64_t id) override;
    int workerCount() const override;

private:
    brimvale::MasterPool pool;
};

/** A `SharedMasterPool` of `workers` threads, as a `BatchPoolMaker`. */
std::unique_ptr<BatchPool> makeSharedMasterPool (int workers);
} // namespace tamblet::cli
