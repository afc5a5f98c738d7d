#pragma once

#include "cli/BatchPool.h"
#include "cli/BatchResult.h"
#include "cli/ReferenceTarget.h"
#include "mcp/MasteringTool.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace tamblet::mcp
{
/** "match_reference": masters every given file as loud as a reference track, for the target own
    at the reference's integrated loudness and true peak (at most 0.0 dBTP), and answers with the
    report's text, the reference's readings, the ceiling used and one master object per master
    with its difference from the reference. */
class MatchReferenceTool final : public MasteringTool
{
public:
    /** A tool whose batches run on the job layer's master pool. */
    MatchReferenceTool() = default;

    /** A tool whose batches run on the pools `maker` makes. */
    explicit MatchReferenceTool (cli::BatchPoolMaker maker)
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

/** The structured content of a matched run: the reference object, the loudness and ceiling
    mastered to, why that ceiling, and one master object per result with its "difference". */
Json matchedJson (const cli::ReferenceTarget& reference, const std::vector<cli::BatchResult>& results);
} // namespace tamblet::mcp
