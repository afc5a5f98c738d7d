#pragma once

#include <string>

namespace tamblet::mcp
{
/** Who the server says it is in its answer to "initialize". */
struct ServerInfo
{
    std::string name;          ///< "serverInfo" "name"
    std::string title;         ///< "serverInfo" "title", sent from protocol 2025-06-18
    std::string version;       ///< "serverInfo" "version"
    std::string instructions;  ///< "instructions": how a client's model should use the tools
};
} // namespace tamblet::mcp
