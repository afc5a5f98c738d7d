#pragma once

#include "mcp/Json.h"

namespace tamblet::mcp
{
/** Where the server's outgoing messages go, each written whole as one line. Safe to call from
    the reading thread and the worker at once. */
class Outbox
{
public:
    virtual ~Outbox() = default;

    /** Writes one message. */
    virtual void send (const Json& message) = 0;
};
} // namespace tamblet::mcp
