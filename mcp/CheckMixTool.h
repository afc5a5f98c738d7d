#pragma once

#include "cli/CheckedMix.h"
#include "cli/MixCheck.h"
#include "mcp/Tool.h"

#include <atomic>
#include <functional>
#include <string>

namespace tamblet::mcp
{
/** "check_mix": what is wrong with one mix before mastering, as the "check" command finds it:
    the report as text and every finding, the loudness and the unmastered hint as structured
    content. */
class CheckMixTool final : public Tool
{
public:
    /** Checks one file: its path, a stop flag the checker polls, and the share done 0..1. */
    using Checker = std::function<cli::check::CheckedMix (const std::string&, const std::atomic<bool>&,
                                                          const cli::check::CheckProgress&)>;

    /** A tool that checks as the "check" command does (`cli::check::checkFile`). */
    CheckMixTool();

    /** A tool that checks with the given checker. */
    explicit CheckMixTool (Checker checker);

    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;

    /** Sets the tool's cancel flag, which the running call passes to the checker at its next
        progress report. */
    void cancel() override;

private:
    Checker checker;
    std::atomic<bool> cancelFlag { false };
};

/** One found finding as structured content, keys in their fixed order. */
Json findingJson (const cli::check::CheckedFinding& finding);

/** The structured content of a mix checked through: the file, the found findings in report order,
    the ones not measured and not found, then, when it was measured, the loudness, the readings
    and whether it looks unmastered. */
Json checkedMixJson (const cli::check::CheckedMix& mix);
} // namespace tamblet::mcp
