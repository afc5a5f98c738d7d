#include "mcpclients/Registry.h"

#include "mcpclients/CommandLineClient.h"
#include "mcpclients/FileClient.h"
#include "mcpclients/JsonServers.h"
#include "mcpclients/ServerName.h"
#include "mcpclients/TomlServers.h"

#include <sys/stat.h>

namespace tamblet::mcpclients
{
namespace
{
// A client of an unknown folder gets empty paths and the folder's problem.
std::unique_ptr<FileClient> fileClient (ClientId id, const ClientFolder& folder, const std::filesystem::path& config,
                                        const std::filesystem::path& marker, std::unique_ptr<ConfigFormat> format)
{
    return std::make_unique<FileClient> (id, config, marker, std::move (format), folder.problem);
}

bool anythingAt (const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0;
}
} // namespace

Registry::Registry (const ClientPaths& paths, std::shared_ptr<const Programs> service, std::filesystem::path ownCommand)
    : programs (std::move (service)), command (std::move (ownCommand))
{
    const std::string server (serverName);
    clients.push_back (std::make_unique<CommandLineClient> (
        fileClient (ClientId::ClaudeCode, paths.claudeFolder, paths.claudeFolder / ".claude.json",
                    paths.claudeFolder / ".claude.json", makeJsonServers ("mcpServers")),
        programs, "claude",
        std::vector<std::string> { "mcp", "add", "--scope", "user", server },
        std::vector<std::string> { "mcp", "remove", "--scope", "user", server }, false));
    clients.push_back (fileClient (ClientId::ClaudeDesktop, paths.configHome,
                                   paths.configHome / "Claude/claude_desktop_config.json",
                                   paths.configHome / "Claude", makeJsonServers ("mcpServers")));
    clients.push_back (std::make_unique<CommandLineClient> (
        fileClient (ClientId::Codex, paths.codexFolder, paths.codexFolder / "config.toml", paths.codexFolder.path,
                    makeTomlServers ("mcp_servers")),
        programs, "codex",
        std::vector<std::string> { "mcp", "add", server },
        std::vector<std::string> { "mcp", "remove", server }, true));
    clients.push_back (fileClient (ClientId::Cursor, paths.home, paths.home / ".cursor/mcp.json", paths.home / ".cursor",
                                   makeJsonServers ("mcpServers")));
}

const Client* Registry::client (ClientId id) const
{
    const auto index = static_cast<int> (id);
    return index >= 0 && index < static_cast<int> (clients.size()) ? clients[static_cast<std::size_t> (index)].get() : nullptr;
}

Status Registry::status (ClientId id) const
{
    if (const auto* c = client (id))
        return c->status();
    Status status;
    status.client = id;
    status.problem = "no such client";
    return status;
}

std::vector<Status> Registry::statuses() const
{
    std::vector<Status> all;
    for (int i = 0; i < clientCount; ++i)
        all.push_back (status (static_cast<ClientId> (i)));
    return all;
}

Status Registry::add (ClientId id) const
{
    auto status = this->status (id);
    if (! status.installed)
    {
        if (status.problem.empty())
            status.problem = clientName (id) + " is not installed on this computer";
        return status;
    }
    if (! status.problem.empty())
        return status;
    if (! command.is_absolute())
    {
        status.problem = "this program's own file cannot be found";
        return status;
    }

    const auto problem = client (id)->add (command);
    auto fresh = client (id)->status();
    if (! problem.empty())
        fresh.problem = problem;
    return fresh;
}

Status Registry::remove (ClientId id) const
{
    const auto status = this->status (id);
    if (! status.problem.empty() || ! status.registered)
        return status;

    const auto problem = client (id)->remove();
    auto fresh = client (id)->status();
    if (! problem.empty())
        fresh.problem = problem;
    return fresh;
}

std::vector<Status> Registry::repairStale() const
{
    std::vector<Status> repaired;
    for (int i = 0; i < clientCount; ++i)
    {
        const auto id = static_cast<ClientId> (i);
        const auto status = this->status (id);
        if (! status.installed || ! status.registered || status.registeredCommand.empty())
            continue;
        if (samePath (status.registeredCommand.string(), command.string()))
            continue;
        // A relative command is found by the client from a folder of its own; whether it is gone
        // cannot be told from here.
        if (! status.registeredCommand.is_absolute() || anythingAt (status.registeredCommand))
            continue;
        repaired.push_back (add (id));
    }
    return repaired;
}
} // namespace tamblet::mcpclients
