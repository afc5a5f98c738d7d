#pragma once

#include "mcpclients/Client.h"
#include "mcpclients/ClientId.h"
#include "mcpclients/ClientPaths.h"
#include "mcpclients/Programs.h"
#include "mcpclients/Status.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace tamblet::mcpclients
{
/** Registers this program's MCP server, "brimvale", with the four AI clients of the current user,
    takes it out again, reports each client's state and repairs entries naming a copy of the tool
    that is gone. Every operation reads the clients' files afresh on the caller's thread, may wait
    for a client's program (30 s at most, twice in an add) and reports problems as texts in the
    returned Status; nothing is thrown. Immutable once made. */
class Registry
{
public:
    /** Makes the four clients from the folders: Claude Code and Codex through their programs
        "claude" and "codex", Claude Desktop and Cursor through their files. `ownCommand` is the
        full path every entry is to name. */
    Registry (const ClientPaths& paths, std::shared_ptr<const Programs> programs, std::filesystem::path ownCommand);

    /** The client's state. */
    Status status (ClientId client) const;

    /** The states of the four clients in ClientId order. */
    std::vector<Status> statuses() const;

    /** Enters ownCommand in the client and returns its fresh state with the attempt's problem. A
        client not installed gives "<name> is not installed on this computer" (or why its folder
        is unknown) and nothing is run or written; a problem of the state comes back as it is. */
    Status add (ClientId client) const;

    /** Takes the entry out, whatever command it names, and returns the fresh state with the
        removal's problem; a state with a problem or without the entry comes back unchanged. */
    Status remove (ClientId client) const;

    /** Re-registers every installed client whose entry names another absolute path at which
        nothing exists any more; one state per client repaired, in ClientId order. */
    std::vector<Status> repairStale() const;

    /** The command every entry is written to name. */
    const std::filesystem::path& ownCommand() const noexcept { return command; }

private:
    const Client* client (ClientId id) const;

    std::shared_ptr<const Programs> programs;
    std::filesystem::path command;
    std::vector<std::unique_ptr<Client>> clients;
};
} // namespace tamblet::mcpclients
