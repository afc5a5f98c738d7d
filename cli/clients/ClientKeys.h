#pragma once

#include "mcpclients/ClientId.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamblet::cli
{
/** The word the command line names a client by: "claude-code", "claude-desktop", "codex" or
    "cursor"; empty for any other value. */
std::string clientKey (mcpclients::ClientId client);

/** The client a word names, compared exactly; none for any other word. */
std::optional<mcpclients::ClientId> clientFromKey (std::string_view key);
} // namespace tamblet::cli
