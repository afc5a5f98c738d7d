#pragma once

#include "cli/BatchPool.h"
#include "cli/SharedMasterPool.h"
#include "mcp/Tool.h"

#include <atomic>
#include <utility>

namespace tamblet::mcp
{
/** What the tools that run a master batch share: the maker of their batches' pools and the cancel
    flag that a call's batch reads. */
class MasteringTool : public Tool
{
public:
    /** Sets the cancel flag, which the running batch reads at its next 250 ms slice. */
    void cancel() override { cancelled.exchange (true); }

protected:
    /** Batches run on the job layer's master pool. */
    MasteringTool()
        : makePool (cli::makeSharedMasterPool)
    {
    }

    /** Batches run on the pools `maker` makes. */
    explicit MasteringTool (cli::BatchPoolMaker maker)
        : makePool (std::move (maker))
    {
    }

    cli::BatchPoolMaker makePool;
    std::atomic<bool> cancelled { false };
};
} // namespace tamblet::mcp
