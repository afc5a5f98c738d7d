#pragma once

#include "mcpclients/Registry.h"
#include "mcpclients/Status.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace tamblet::brimvale
{
/** The start-up repair of the AI clients' entries that name a brimvale-cli no longer there: a
    thread of its own runs `Registry::repairStale` and writes one log line per client repaired or
    tried (`repairLine`), through JUCE's current logger. Its owner waits for it: the repair
    rewrites the clients' files and may wait for a client's program (30 s at most a run), and a
    process that ended under it could leave a client's file half done. Start and wait on one
    thread (the message thread). */
class StaleEntryRepair
{
public:
    StaleEntryRepair() = default;
    /** Waits for a running repair. */
    ~StaleEntryRepair();

    StaleEntryRepair (const StaleEntryRepair&) = delete;
    StaleEntryRepair& operator= (const StaleEntryRepair&) = delete;

    /** Starts the repair on its own thread, which keeps its own share of the registry; after
        waiting for an earlier one. A null registry, or a thread the system refuses, starts
        nothing. */
    void start (std::shared_ptr<const mcpclients::Registry> registry);

    /** Waits until the repair has written its last line; returns at once when none runs. */
    void wait();

    /** Whether a repair was started and not yet waited for. */
    bool started() const noexcept { return worker.joinable(); }

private:
    std::thread worker;
};

/** The log line of one client the repair re-registered or tried: "brimvale: <client>'s entry ran
    a brimvale-cli no longer there; " and then "now <own command>" when the status carries no
    problem, else "not changed: <problem>". */
juce::String repairLine (const mcpclients::Status& status, const std::filesystem::path& ownCommand);
} // namespace tamblet::brimvale
