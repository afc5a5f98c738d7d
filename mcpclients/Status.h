#pragma once

#include "mcpclients/ClientId.h"

#include <filesystem>
#include <string>

namespace tamblet::mcpclients
{
/** What is known of one AI client, read afresh from its files at each call. */
struct Status
{
    ClientId client = ClientId::ClaudeCode;
    /** The client is on this computer: its install marker exists or its own program is found. */
    bool installed = false;
    /** The client's configuration file, whether it exists or not; empty when its folder is unknown. */
    std::filesystem::path configFile;
    /** The configuration holds the server entry. */
    bool registered = false;
    /** The command the entry names; empty when not registered. */
    std::filesystem::path registeredCommand;
    /** A regular file exists at registeredCommand (links followed). */
    bool commandExists = false;
    /** What went wrong, UTF-8; empty when nothing did. A problem of reading the configuration
        leaves registered, registeredCommand and commandExists false and empty. */
    std::string problem;
};
} // namespace tamblet::mcpclients
