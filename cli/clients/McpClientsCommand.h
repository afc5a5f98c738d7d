#pragma once

#include "cli/Command.h"
#include "mcpclients/Registry.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** "mcp-clients": a table of the four AI clients, whether each is on this computer, whether this
    program's MCP server is registered with it, and its configuration file. */
class McpClientsCommand final : public Command
{
public:
    /** The registry is lent and must outlive the command. */
    explicit McpClientsCommand (const mcpclients::Registry& registry);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** The table on out; each client's problem on err and 1 when any has one; any argument is
        refused with 2. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    const mcpclients::Registry& registry;
};
} // namespace tamblet::cli
