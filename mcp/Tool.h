#pragma once

#include "mcp/CallContext.h"
#include "mcp/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tamblet::mcp
{
/** An image a tool returns, sent after its text. */
struct ToolImage
{
    std::string mimeType;             ///< e.g. "image/png"
    std::vector<std::uint8_t> data;   ///< the encoded image bytes; the server sends them in base64
};

/** What one tools/call produced. */
struct ToolResult
{
    std::string text;                 ///< the text content; always sent, first in "content"
    Json structured;                  ///< the structured content; void when the tool has none
    bool isError = false;             ///< the call failed, or produced nothing useful
    std::vector<ToolImage> images;    ///< sent after the text, in order
};

/** One function the MCP server offers. Names, descriptions and schemas are built fresh from
    constant data on every request, so any thread may ask for them at any time. */
class Tool
{
public:
    /** Tools are owned by the server. */
    virtual ~Tool() = default;

    /** The tool's unique snake_case name, e.g. "measure_loudness". */
    virtual std::string name() const = 0;

    /** A short human title. */
    virtual std::string title() const = 0;

    /** The text the client's model reads to decide when to call the tool. */
    virtual std::string description() const = 0;

    /** JSON Schema of the arguments object: "type" "object", "properties" and
        "additionalProperties" false. */
    virtual Json inputSchema() const = 0;

    /** JSON Schema of the structured result. */
    virtual Json outputSchema() const = 0;

    /** The behaviour hints: "title", "readOnlyHint", "destructiveHint", "idempotentHint",
        "openWorldHint", in this order. */
    virtual Json annotations() const = 0;

    /** Runs one call on the server's worker thread; the arguments are void when the client gave
        none. Refusals are error results, never exceptions. */
    virtual ToolResult call (const Json& arguments, CallContext& context) = 0;

    /** Called on the reading thread while `call` runs; only sets a flag that the call polls. */
    virtual void cancel() = 0;
};
} // namespace tamblet::mcp
