/*
 * Translates between client ids and the words used for them on the command line.
 */
#include "cli/clients/ClientKeys.h"

namespace tamblet::cli
{
std::string clientKey (mcpclients::ClientId client)
{
    using mcpclients::ClientId;
    switch (client)
    {
        case ClientId::ClaudeCode:    return "claude-code";
        case ClientId::ClaudeDesktop: return "claude-desktop";
        case ClientId::Codex:         return "codex";
        case ClientId::Cursor:        return "cursor";
    }
    return {};
}

std::optional<mcpclients::ClientId> clientFromKey (std::string_view key)
{
    // Searches by way of clientKey instead of a second table, so the two directions cannot
    // disagree. It relies on the ids running from 0 to clientCount - 1.
    for (int i = 0; i < mcpclients::clientCount; ++i)
        if (const auto client = static_cast<mcpclients::ClientId> (i); clientKey (client) == key)
            return client;
    return std::nullopt;
}
} // namespace tamblet::cli
