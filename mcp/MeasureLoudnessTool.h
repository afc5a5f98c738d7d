#pragma once

#include "core/measure/Measurer.h"
#include "mcp/Tool.h"

#include <string>
#include <vector>

namespace tamblet::mcp
{
/** "measure_loudness": measures up to 1000 files on this computer as the "measure" command
    does, and answers with its table as text and every file's measurement report. */
class MeasureLoudnessTool final : public Tool
{
public:
    /** The most files one call measures. */
    static constexpr std::size_t maxPaths = 1000;

    /** The factory and the service rows are the caller's and outlive the tool. */
    MeasureLoudnessTool (SourceFactory& factory, const std::vector<StreamingService>& services);

    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;
    void cancel() override;

private:
    Measurer measurer;
    std::string formatNotes;
};
} // namespace tamblet::mcp
