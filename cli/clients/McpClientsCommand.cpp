/*
 * Lists the AI clients with their registration state, as the registry reports them. run fetches
 * the statuses once and goes over them twice: first for the table on out, then for the problems on
 * err, which also set the exit code. registrationWord condenses one status into the word shown in
 * the table.
 */
#include "cli/clients/McpClientsCommand.h"

#include "cli/LineEscape.h"
#include "cli/clients/ClientKeys.h"

#include <iomanip>

namespace tamblet::cli
{
namespace
{
std::string registrationWord (const mcpclients::Status& status)
{
    // The order matters: a problem outranks the other fields, and an existing command gives yes
    // before registered is looked at. A client that is registered but whose command is gone
    // therefore ends up as stale.
    if (! status.problem.empty())
        return "error";
    if (status.commandExists)
        return "yes";
    return status.registered ? "stale" : "no";
}
} // namespace

McpClientsCommand::McpClientsCommand (const mcpclients::Registry& r)
    : registry (r)
{
}

std::string McpClientsCommand::name() const
{
    return "mcp-clients";
}

std::string McpClientsCommand::summary() const
{
    return "List the AI clients and whether these tools are registered with them.";
}

HelpPage McpClientsCommand::help() const
{
    HelpPage page;
    page.usage = { "" };
    page.notes = { "For each AI client this program can register its MCP tools (brimvale-cli mcp) with: claude-code, "
                   "claude-desktop, codex and cursor. found: the client is on this computer. registered: yes, no, "
                   "stale (it runs a brimvale-cli that is no longer there) or error (its config file cannot be "
                   "read). path: its config file." };
    page.examples = { "mcp-clients" };
    page.output = "The table goes to stdout. A config file that cannot be read is said on stderr.";
    page.exitOne = "a client's config file could not be read";
    return page;
}

int McpClientsCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (! arguments.empty())
    {
        err << "it takes no arguments\n";
        return 2;
    }

    const auto statuses = registry.statuses();
    // std::left stays set on the stream and so holds for the rows below, whereas setw applies to
    // the next item only and has to be repeated for each cell.
    out << std::left << std::setw (16) << "client" << std::setw (7) << "found" << std::setw (12) << "registered"
        << "path\n";
    for (const auto& status : statuses)
        out << std::setw (16) << clientKey (status.client) << std::setw (7) << (status.installed ? "yes" : "no")
            << std::setw (12) << registrationWord (status) << escapeForLine (status.configFile.string()) << '\n';

    int code = 0;
    // A client with a problem keeps its table row, marked error; the reason follows here once the
    // table is complete. One such client is enough for exit code 1, and the remaining ones are
    // still reported.
    for (const auto& status : statuses)
        if (! status.problem.empty())
        {
            err << clientKey (status.client) << ": " << escapeForLine (status.problem) << '\n';
            code = 1;
        }
    return code;
}
} // namespace tamblet::cli
