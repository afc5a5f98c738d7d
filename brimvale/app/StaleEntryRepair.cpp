#include "brimvale/app/StaleEntryRepair.h"

#include "mcpclients/ClientId.h"

#include <exception>
#include <string>
#include <system_error>

namespace tamblet::brimvale
{
StaleEntryRepair::~StaleEntryRepair()
{
    wait();
}

void StaleEntryRepair::start (std::shared_ptr<const mcpclients::Registry> registry)
{
    wait();
    if (registry == nullptr)
        return;
    try
    {
        worker = std::thread ([registry = std::move (registry)]
        {
            // An exception leaving a thread would end the program; a repair that fails part way
            // leaves the remaining entries for the next start, as a refused one does.
            try
            {
                for (const auto& status : registry->repairStale())
                    juce::Logger::writeToLog (repairLine (status, registry->ownCommand()));
            }
            catch (const std::exception&)
            {
            }
        });
    }
    catch (const std::system_error&)
    {
        // Without a thread the entries stay as they are until the next start; nothing is shown.
    }
}

void StaleEntryRepair::wait()
{
    if (worker.joinable())
        worker.join();
}

juce::String repairLine (const mcpclients::Status& status, const std::filesystem::path& ownCommand)
{
    auto line = std::string ("brimvale: ").append (mcpclients::clientName (status.client))
                    .append ("'s entry ran a brimvale-cli no longer there; ");
    if (status.problem.empty())
        line.append ("now ").append (ownCommand.string());
    else
        line.append ("not changed: ").append (status.problem);
    return juce::String::fromUTF8 (line.c_str());
}
} // namespace tamblet::brimvale
