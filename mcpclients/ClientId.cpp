/*
 * Gives each client its display name; the switch has no default, so any other value reaches the
 * empty return.
 */
#include "mcpclients/ClientId.h"

namespace tamblet::mcpclients
{
std::string clientName (ClientId client)
{
    switch (client)
    {
        case ClientId::ClaudeCode:    return "Claude Code";
        case ClientId::ClaudeDesktop: return "Claude Desktop";
        case ClientId::Codex:         return "Codex";
        case ClientId::Cursor:        return "Cursor";
    }
    return {};
}
} // namespace tamblet::mcpclients
