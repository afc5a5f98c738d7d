/*
 * Adds this program's server entry to the AI clients' configurations or takes it out, one class
 * serving both commands through the flag it is built with. run reads the whole command line before
 * it touches the registry, so a wrong one returns 2 with nothing changed. It then takes the chosen
 * clients one after another through status and, unless the client is skipped, through add or
 * remove. A failure at one client does not stop those after it.
 */
#include "cli/clients/McpRegisterCommand.h"

#include "cli/LineEscape.h"
#include "cli/clients/ClientKeys.h"

#include <optional>

namespace tamblet::cli
{
McpRegisterCommand::McpRegisterCommand (const mcpclients::Registry& r, bool adding)
    : registry (r), registering (adding)
{
}

std::string McpRegisterCommand::name() const
{
    return registering ? "mcp-register" : "mcp-unregister";
}

std::string McpRegisterCommand::summary() const
{
    return registering ? "Register these tools with AI clients." : "Remove these tools from AI clients.";
}

HelpPage McpRegisterCommand::help() const
{
    HelpPage page;
    page.usage = { "[--client claude-code|claude-desktop|codex|cursor | --all]" };
    page.options = {
        { "--client", "NAME", "Only this client: claude-code, claude-desktop, codex or cursor." },
        { "--all", "", registering ? "Every client found on this computer. The default." : "Every client. The default." },
    };
    page.notes = { registering ? "Adds brimvale-cli mcp, this very program, to each client's config file, so the client "
                                 "can start it. A client not found on this computer is skipped and said."
                               : "Takes brimvale-cli mcp out of each client's config file. A client it is not "
                                 "registered with is said and left alone." };
    page.examples = { name(), name() + " --client claude-desktop" };
    page.output = "What was done for each client goes to stdout, its config file named. Errors go to stderr.";
    page.exitOne = registering ? "a client's config file could not be written, the client's own program failed or hung "
                                 "(even when its config file was then edited directly, as stderr says), or the client "
                                 "named with --client is not on this computer"
                               : "a client's config file could not be written, or the client's own program failed or "
                                 "hung (even when its config file was then edited directly, as stderr says)";
    return page;
}

int McpRegisterCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    using mcpclients::ClientId;
    // Stays empty for --all and for an empty command line, which both mean every client.
    std::optional<ClientId> named;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];
        const bool choice = word == "--all" || word == "--client";
        if (! choice)
        {
            err << escapeForLine (word) << " is not understood\n";
            return 2;
        }
        // A --client that is the last word has no name after it; refusing it here keeps the read
        // of arguments[++i] below in bounds.
        if (named || (word == "--client" && i + 1 >= arguments.size()))
        {
            err << "one --client NAME, or --all\n";
            return 2;
        }
        if (word == "--client")
        {
            // The increment consumes the name, so the loop does not take it for an option on its
            // next turn.
            const auto& key = arguments[++i];
            named = clientFromKey (key);
            if (! named)
            {
                err << "no client named " << escapeForLine (key) << ": claude-code, claude-desktop, codex or cursor\n";
                return 2;
            }
        }
    }

    std::vector<ClientId> clients;
    // The cast below needs the ClientId values to run from 0 to clientCount - 1 without a gap.
    if (named)
        clients.push_back (*named);
    else
        for (int i = 0; i < mcpclients::clientCount; ++i)
            clients.push_back (static_cast<ClientId> (i));

    // Once 1, it stays 1: a later client that succeeds does not clear an earlier failure.
    int code = 0;
    for (const auto client : clients)
    {
        const auto key = clientKey (client);
        const auto status = registry.status (client);
        // A client whose folder is unknown is not merely missing: why is said, as a failure.
        if (registering && ! status.installed && status.problem.empty())
        {
            (named ? err : out) << key << ": not found on this computer\n";
            // An absent client is ordinary when all are tried, but a failure when it was asked for
            // by name.
            if (named)
                code = 1;
            continue;
        }
        // Only the entry counts here, not whether the client is installed, so an entry whose
        // client is gone still reaches remove. Having nothing to remove is no failure, even for a
        // client named with --client.
        if (! registering && ! status.registered && status.problem.empty())
        {
            out << key << ": not registered\n";
            continue;
        }

        const auto done = registering ? registry.add (client) : registry.remove (client);
        if (! done.problem.empty())
        {
            err << key << ": " << escapeForLine (done.problem) << '\n';
            code = 1;
        }
        else
            out << key << ": " << (registering ? "registered in " : "removed from ")
                << escapeForLine (done.configFile.string()) << '\n';
    }
    return code;
}
} // namespace tamblet::cli
