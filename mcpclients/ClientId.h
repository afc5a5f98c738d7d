#pragma once

#include <string>

namespace tamblet::mcpclients
{
/** One of the AI clients this program registers itself with; the value is the client's index in
    the registry's list. */
enum class ClientId : int
{
    ClaudeCode = 0,
    ClaudeDesktop = 1,
    Codex = 2,
    Cursor = 3
};

/** The number of clients, one per ClientId value. */
inline constexpr int clientCount = 4;

/** "Claude Code", "Claude Desktop", "Codex" or "Cursor"; empty for any other value. */
std::string clientName (ClientId client);
} // namespace tamblet::mcpclients
