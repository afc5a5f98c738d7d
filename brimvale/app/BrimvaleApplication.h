#pragma once

#include "brimvale/app/StaleEntryRepair.h"
#include "dorvel/app/shell/FamilyApplication.h"
#include "mcpclients/Registry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tamblet::brimvale
{
/** The desktop program's application object: the family's application for Brimvale's face,
    with the AI-client registry of the command-line tool beside the program and, right after
    start, the repair of the clients' entries that name a copy of the tool no longer there. */
class BrimvaleApplication final : public dorvel::FamilyApplication
{
public:
    /** `registry` is empty when the command-line tool is not beside the program. */
    BrimvaleApplication (dorvel::AppFace face, std::shared_ptr<const mcpclients::Registry> registry);

    /** The family's start (fonts, window, the command line's file), then the repair on its own
        thread when there is a registry. */
    void initialise (const juce::String& commandLine) override;

    /** Deletes the window, then waits for the repair, so that no client's file is being
        rewritten while the process ends. */
    void shutdown() override;

    /** The registry; null when the command-line tool is not beside the program. */
    const std::shared_ptr<const mcpclients::Registry>& toolRegistry() const noexcept { return registry; }

    /** Whether the repair was started and `shutdown` has not yet waited for it. */
    bool repairStarted() const noexcept { return repair.started(); }

private:
    std::shared_ptr<const mcpclients::Registry> registry;
    StaleEntryRepair repair;
};

/** The registry of the command-line tool "brimvale-cli" beside `executable`, naming its full
    path: made, with the user's client folders and the system's programs, only when that file
    exists; null otherwise. */
std::shared_ptr<const mcpclients::Registry> registryBeside (const juce::File& executable);

/** The application object JUCE's runner starts, made in this order: the registry beside the
    running program, the face with the web switch, and the application with both. */
juce::JUCEApplicationBase* createApplication();
} // namespace tamblet::brimvale
