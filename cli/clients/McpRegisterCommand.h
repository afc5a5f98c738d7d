#pragma once

#include "cli/Command.h"
#include "mcpclients/Registry.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** "mcp-register" or "mcp-unregister": enters this program's MCP server in the AI clients'
    configurations, or takes it out, for every client or the one --client names. */
class McpRegisterCommand final : public Command
{
public:
    /** The registry is lent and must outlive the command; `registering` chooses mcp-register
        (true) or mcp-unregister (false). */
    McpRegisterCommand (const mcpclients::Registry& registry, bool registering);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** One line per client done: what was done on out, what failed on err. Returns 1 when a client
        failed, or its own program did and the file was edited instead, which err says (or,
        registering, the client named is not on this computer), 2 for a wrong command line, on
        which nothing is done. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    const mcpclients::Registry& registry;
    bool registering;
};
} // namespace tamblet::cli
