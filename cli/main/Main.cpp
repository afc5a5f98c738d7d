#include "cli/App.h"
#include "cli/CheckCommand.h"
#include "cli/CurveCommand.h"
#include "cli/MasterCommand.h"
#include "cli/MeasureCommand.h"
#include "cli/PictureCommand.h"
#include "cli/SharedMasterPool.h"
#include "cli/TargetsCommand.h"
#include "cli/TempoCommand.h"
#include "cli/clients/McpClientsCommand.h"
#include "cli/clients/McpRegisterCommand.h"
#include "core/jobs/BuildInfo.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/McpCommand.h"
#include "mcpclients/Registry.h"
#include "mcpclients/SystemPrograms.h"

#include <exception>
#include <malloc.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main (int argc, char* argv[])
{
    // The C library raises its threshold for mapping a block of its own to the largest block
    // freed so far, so after the first whole-track buffer goes, the next ones come from the heap,
    // where what lies freed between them stays held. A fixed threshold gives every large buffer
    // back to the system when it is freed, which keeps a master's peak memory lower.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);
    using namespace tamblet;
    try
    {
        JuceSourceFactory factory;
        const std::vector<StreamingService> services = streamingServices();

        // Every entry names this very file, links resolved, whatever name or path started it. Made
        // before the App, it outlives the commands it is lent to.
        const mcpclients::Registry registry (mcpclients::findClientPaths(), std::make_shared<mcpclients::SystemPrograms>(),
                                             mcpclients::runningExecutable());

        // The name is fixed, whatever name or path the program was started by.
        const std::string version (vantrel::session::programVersion());
        cli::App app ("brimvale-cli", version);
        app.add (std::make_unique<cli::MeasureCommand> (factory, services));
        app.add (std::make_unique<cli::CurveCommand> (factory, services));
        app.add (std::make_unique<cli::PictureCommand> (factory, services));
        app.add (std::make_unique<cli::TargetsCommand> (services));
        app.add (std::make_unique<cli::master::MasterCommand> (&cli::makeSharedMasterPool));
        app.add (std::make_unique<cli::check::CheckCommand>());
        app.add (std::make_unique<cli::TempoCommand> (factory));
        app.add (std::make_unique<mcp::McpCommand> (std::cin, factory, services, version));

        app.add (std::make_unique<cli::McpClientsCommand> (registry));
        app.add (std::make_unique<cli::McpRegisterCommand> (registry, true));
        app.add (std::make_unique<cli::McpRegisterCommand> (registry, false));

        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back (argv[i]);
        return app.run (arguments, std::cout, std::cerr);
    }
    catch (const std::exception& e)
    {
        std::cerr << "brimvale-cli: " << e.what() << '\n';
        return 1;
    }
    catch (...)
    {
        // Nothing of ours throws anything else; a foreign exception still ends with a line, not an abort.
        std::cerr << "brimvale-cli: unexpected failure\n";
        return 1;
    }
}
