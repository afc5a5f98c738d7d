#pragma once

#include "brimvale/screens/Tick.h"
#include "brimvale/screens/desk/WorkThreads.h"
#include "mcpclients/ClientId.h"
#include "mcpclients/Registry.h"
#include "mcpclients/Status.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tamblet::brimvale
{
/** The setup panel's last block: a title and one tick per AI client that says whether the client
    has the command-line tool registered as its MCP server, and registers or removes it when
    clicked. The change runs on a thread of its own, since the registry may wait half a minute for
    a client's program; while it runs every tick is disabled. The states are read on the message
    thread. */
class AiClientsRows final : public juce::Component
{
public:
    /** Runs `work` away from the message thread, then `done` on it. */
    using Runner = std::function<void (std::function<void()> work, std::function<void()> done)>;

    /** Keeps the registry alive; an empty runner runs each change on a thread of the rows' own. */
    AiClientsRows (std::shared_ptr<const mcpclients::Registry> registry, Runner runner);
    /** Waits for a change still running on the rows' own threads (a client's program runs 30 s
        at most); its done step then finds the rows gone and changes nothing. */
    ~AiClientsRows() override;

    AiClientsRows (const AiClientsRows&) = delete;
    AiClientsRows& operator= (const AiClientsRows&) = delete;

    /** Reads every client's state again and shows it: ticked when its entry's command exists,
        enabled when it is installed and no change runs, the tooltip the last problem or the
        configuration file. */
    void refresh();

    /** The tick of a client, for the panel's tests. */
    Tick& tick (mcpclients::ClientId client);
    /** The state last read of a client. */
    const mcpclients::Status& status (mcpclients::ClientId client) const;
    /** The problem of the client's last add or remove; empty when it succeeded or none ran. */
    const std::string& lastError (mcpclients::ClientId client) const;
    /** Where a client's note is drawn. */
    juce::Rectangle<int> noteArea (mcpclients::ClientId client) const;
    /** A change is running. */
    bool isBusy() const noexcept { return busy; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void switched (mcpclients::ClientId client, bool on);
    static std::size_t slot (mcpclients::ClientId client);

    std::shared_ptr<const mcpclients::Registry> registry;
    Runner runner;
    std::array<std::unique_ptr<Tick>, mcpclients::clientCount> ticks;
    std::array<mcpclients::Status, mcpclients::clientCount> statuses;
    std::array<std::string, mcpclients::clientCount> lastErrors;
    std::array<juce::Rectangle<int>, mcpclients::clientCount> notes;
    juce::Rectangle<int> titleArea;
    bool busy = false;
    // Last, so that it is destroyed first: its threads are waited for while the rest still lives.
    WorkThreads threads;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AiClientsRows)
};
} // namespace tamblet::brimvale
