#pragma once

#include "cli/Command.h"
#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tamblet::mcp
{
/** "mcp": serves the tools to an AI assistant over MCP, one JSON-RPC message a line on the input
    stream and on the output stream, until the input ends. */
class McpCommand final : public cli::Command
{
public:
    /** The input, the factory and the rows are lent and must outlive the command; the version
        is what "initialize" names. */
    McpCommand (std::istream& input, SourceFactory& factory, const std::vector<StreamingService>& services,
                std::string version);

    std::string name() const override;
    std::string summary() const override;
    cli::HelpPage help() const override;

    /** Serves until the input ends, then drops the calls still queued unanswered, cancels the
        running one and returns 0 once it has stopped; any argument is refused with 2 before
        anything is read. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    std::istream& input;
    SourceFactory& factory;
    const std::vector<StreamingService>& services;
    std::string version;
};
} // namespace tamblet::mcp
