#pragma once

#include "mcpclients/Status.h"

#include <filesystem>
#include <string>

namespace tamblet::mcpclients
{
/** One AI client as the registry sees it: its state, and adding or removing the server entry.
    Problems are UTF-8 texts, empty on success; nothing is thrown and nothing in the object changes. */
class Client
{
public:
    virtual ~Client() = default;

    /** The client's state, read afresh. */
    virtual Status status() const = 0;

    /** Makes the entry name `command` with the one argument "mcp"; empty when it now does. */
    virtual std::string add (const std::filesystem::path& command) const = 0;

    /** Takes the entry out; empty when it is gone or was never there. */
    virtual std::string remove() const = 0;
};
} // namespace tamblet::mcpclients
