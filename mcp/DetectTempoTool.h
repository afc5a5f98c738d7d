#pragma once

#include "cli/TempoDetection.h"
#include "core/measure/SourceFactory.h"
#include "mcp/Tool.h"

#include <atomic>
#include <string>

namespace tamblet::mcp
{
/** "detect_tempo": one file's tempo as the "tempo" command finds it, with its confidence, half
    and double time, the beat grid, the tempo's range and the strongest candidates. */
class DetectTempoTool final : public Tool
{
public:
    /** The factory is the caller's and outlives the tool. */
    explicit DetectTempoTool (SourceFactory& factory);

    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;

    /** Sets the detector's own stop flag, which it reads at every block. */
    void cancel() override;

private:
    SourceFactory& factory;
    // The detector clears it when it starts; the call's progress sets it again once the client
    // has cancelled, so a cancel that came before the first block still stops the detection.
    std::atomic<bool> stop { false };
};

/** The structured content of a detected tempo, keys in their fixed order; unknown values null. */
Json tempoJson (const std::string& file, const cli::TempoResult& result);
} // namespace tamblet::mcp
