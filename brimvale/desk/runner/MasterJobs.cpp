/*
 * Passes job calls on to a MasterPool unchanged and hands back the pool's own ids, so an id given
 * to cancel or prefer must come from the same object.
 */
#include "brimvale/desk/runner/MasterJobs.h"

#include "core/jobs/MasterPool.h"

#include <utility>

namespace tamblet::brimvale
{
namespace
{
class PoolJobs final : public MasterJobs
{
public:
    explicit PoolJobs (int workers) : pool (workers) {}

    std::int64_t master (std::shared_ptr<const SourceAudio> source, MasterOrder order,
                         std::shared_ptr<MasterObserver> observer) override
    {
        return pool.master (std::move (source), std::move (order), std::move (observer));
    }

    std::int64_t fit (std::shared_ptr<const SourceAudio> source, FitOrder order,
                      std::shared_ptr<MasterObserver> observer) override
    {
        return pool.fit (std::move (source), std::move (order), std::move (observer));
    }

    void cancel (std::int64_t id) override { pool.cancel (id); }

    void keepMeasured (std::shared_ptr<const SourceAudio> source) override { pool.keepMeasured (std::move (source)); }

    void prefer (std::int64_t id) override { pool.prefer (id); }

private:
    // Held by value, so the pool is destroyed with this object, also when its owner holds it as a
    // MasterJobs through the interface's virtual destructor.
    MasterPool pool;
};
} // namespace

std::unique_ptr<MasterJobs> poolJobs (int workers)
{
    return std::make_unique<PoolJobs> (workers);
}
} // namespace tamblet::brimvale
