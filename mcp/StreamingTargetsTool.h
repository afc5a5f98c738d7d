#pragma once

#include "core/measure/StreamingService.h"
#include "mcp/Tool.h"

#include <string>
#include <vector>

namespace tamblet::mcp
{
/** "streaming_targets": the streaming services' loudness targets and what each does with a
    quieter track, as the "targets" command lists them. Needs no file and cannot fail. */
class StreamingTargetsTool final : public Tool
{
public:
    /** The service rows are the caller's and outlive the tool. */
    explicit StreamingTargetsTool (const std::vector<StreamingService>& services);

    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;
    void cancel() override;

private:
    const std::vector<StreamingService>* services;
};
} // namespace tamblet::mcp
