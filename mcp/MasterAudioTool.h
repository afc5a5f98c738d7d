#pragma once

#include "cli/BatchPool.h"
#include "cli/BatchResult.h"
#include "cli/MasterBatch.h"
#include "cli/MasterOptions.h"
#include "mcp/MasteringTool.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamblet::mcp
{
/** "master_audio": masters every given file for every named target with the mastering engine,
    writing each master as a new file, and answers with the report's text and one master object
    per master. The run reports its progress and stops when the client cancels. */
class MasterAudioTool final : public MasteringTool
{
public:
    /** A tool whose batches run on the job layer's master pool. */
    MasterAudioTool() = default;

    /** A tool whose batches run on the pools `maker` makes. */
    explicit MasterAudioTool (cli::BatchPoolMaker maker)
        : MasteringTool (std::move (maker))
    {
    }

    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;
};

/** The options of a master_audio call: its files, the resolved target keys, own's loudness and
    ceiling, damage, precise, saturation and the output options; nothing with `error` set at the
    first argument that is wrong. */
std::optional<cli::MasterOptions> masterAudioOptions (const Json& arguments, std::string& error);

/** Runs a tool's batch on the calling thread: reports 0 of 1000 with `opening`, then "Mastering: "
    and the whole per cent at most once a second as the run grows, and stops every job once
    `cancelled` or the context says so. */
std::vector<cli::BatchResult> runBatchForCall (cli::MasterBatch& batch, CallContext& context,
                                               const std::atomic<bool>& cancelled, const std::string& opening);

/** The line a tool's text ends with when a source was refused because it clips; empty when none was. */
std::string clipRefusalLine (const std::vector<cli::BatchResult>& results);

/** True when at least one master file was written. */
bool anyWritten (const std::vector<cli::BatchResult>& results);
} // namespace tamblet::mcp
