#pragma once

#include "core/measure/Measurer.h"
#include "mcp/Tool.h"

#include <string>
#include <vector>

namespace tamblet::mcp
{
/** "loudness_curve": one file's short-term and momentary loudness over time, as the "curve"
    command gives it, as CSV text and as arrays of at most 3000 points. */
class LoudnessCurveTool final : public Tool
{
public:
    /** The most points an answer holds. */
    static constexpr std::size_t maxPoints = 3000;

    /** The factory and the service rows are the caller's and outlive the tool. */
    LoudnessCurveTool (SourceFactory& factory, const std::vector<StreamingService>& services);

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
};
} // namespace tamblet::mcp
