#pragma once

#include "core/measure/Measurer.h"
#include "mcp/Tool.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcp
{
/** A whole-number argument and whether it was acceptable. */
struct IntArgument
{
    std::int32_t value = 0;
    bool valid = false;
};

/** The argument `name` of `arguments`, or `fallback` when it is absent: valid only when it is a
    finite, whole JSON number from `minimum` to `maximum` inclusive. */
IntArgument readIntArgument (const Json& arguments, std::string_view name, std::int32_t minimum,
                             std::int32_t maximum, std::int32_t fallback);

/** {"type": "integer", "minimum", "maximum", "default", "description"}, keys in that order. */
Json intSchema (std::int32_t minimum, std::int32_t maximum, std::int32_t fallback, std::string_view description);

/** "loudness_picture": one file's loudness picture, as the "picture" command draws it, returned
    as a PNG image with a one-line summary of its loudness and a service's verdict. */
class LoudnessPictureTool final : public Tool
{
public:
    /** The factory and the service rows are the caller's and outlive the tool. */
    LoudnessPictureTool (SourceFactory& factory, const std::vector<StreamingService>& services);

    std::string name() const override;
    std::string title() const override;
    std::string description() const override;
    Json inputSchema() const override;
    Json outputSchema() const override;
    Json annotations() const override;
    ToolResult call (const Json& arguments, CallContext& context) override;
    void cancel() override;

private:
    const std::vector<StreamingService>& services;
    Measurer measurer;
};
} // namespace tamblet::mcp
