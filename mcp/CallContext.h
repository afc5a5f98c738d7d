#pragma once

#include <string>

namespace tamblet::mcp
{
/** What a running tool sees of its tools/call: a way to report progress and to learn that the
    client has cancelled the call. */
class CallContext
{
public:
    virtual ~CallContext() = default;

    /** Reports how far the call has come; sent to the client only when it asked for progress. */
    virtual void progress (int done, int total, const std::string& message) = 0;

    /** True once the client has cancelled the call; a tool polls it and stops early. */
    virtual bool cancelled() const = 0;
};
} // namespace tamblet::mcp
