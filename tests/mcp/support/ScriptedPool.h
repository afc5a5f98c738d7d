#pragma once

#include "cli/BatchPool.h"
#include "core/jobs/FailReason.h"

#include <memory>
#include <string>
#include <vector>

namespace tamblet::mcp::test
{
/** How the pools of a `ScriptedPools` end their jobs, and what they were asked. */
struct PoolScript
{
    /** Jobs wait until they are cancelled; else each fails at once with `failure` and `reason`. */
    bool hold = false;
    std::string failure = "the engine gave up";
    brimvale::FailReason reason = brimvale::FailReason::other;

    /** Pools made, masters queued and jobs cancelled so far. */
    int pools = 0;
    int masters = 0;
    int cancels = 0;
    /** The target of every master queued, in order. */
    std::vector<std::string> targets;
};

/** A batch's pool that makes no master: each job fails at once as its script says, or waits until
    it is cancelled (or the pool goes) and then fails with "cancelled". */
class ScriptedPool final : public cli::BatchPool
{
public:
    explicit ScriptedPool (PoolScript& s) : script (s) { ++script.pools; }

    ~ScriptedPool() override
    {
        for (auto& observer : held)
            if (observer != nullptr)
                observer->failed ("cancelled", brimvale::FailReason::other);
    }

    std::int64_t master (std::shared_ptr<const brimvale::SourceAudio>, brimvale::MasterOrder order,
                         std::shared_ptr<brimvale::MasterObserver> observer) override
    {
        ++script.masters;
        script.targets.push_back (order.targetKey);
        held.push_back (nullptr);
        if (script.hold)
            held.back() = std::move (observer);
        else
            observer->failed (script.failure, script.reason);
        return static_cast<std::int64_t> (held.size() - 1);
    }

    std::int64_t fit (std::shared_ptr<const brimvale::SourceAudio>, brimvale::FitOrder,
                      std::shared_ptr<brimvale::MasterObserver> observer) override
    {
        observer->fitted ({});
        held.push_back (nullptr);
        return static_cast<std::int64_t> (held.size() - 1);
    }

    void cancel (std::int64_t id) override
    {
        ++script.cancels;
        if (id >= 0 && static_cast<std::size_t> (id) < held.size() && held[static_cast<std::size_t> (id)] != nullptr)
        {
            held[static_cast<std::size_t> (id)]->failed ("cancelled", brimvale::FailReason::other);
            held[static_cast<std::size_t> (id)] = nullptr;
        }
    }

private:
    PoolScript& script;
    std::vector<std::shared_ptr<brimvale::MasterObserver>> held;
};

/** A pool maker of scripted pools that share one script. */
inline cli::BatchPoolMaker scriptedPools (PoolScript& script)
{
    return [&script] (int) { return std::make_unique<ScriptedPool> (script); };
}
} // namespace tamblet::mcp::test
