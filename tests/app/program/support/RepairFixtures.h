#pragma once

#include "mcpclients/ClientPaths.h"
#include "mcpclients/Registry.h"
#include "mcpclients/SystemPrograms.h"
#include "tests/mcpclients/support/TempHome.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace repairfixtures
{
using tamblet::mcpclients::testing::TempHome;

/** The test's own logger: keeps every line, from whatever thread, while it is JUCE's current. */
class KeptLines final : public juce::Logger
{
public:
    KeptLines() { juce::Logger::setCurrentLogger (this); }
    ~KeptLines() override { juce::Logger::setCurrentLogger (nullptr); }

    KeptLines (const KeptLines&) = delete;
    KeptLines& operator= (const KeptLines&) = delete;

    std::vector<std::string> lines()
    {
        const std::scoped_lock guard (lock);
        return kept;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::scoped_lock guard (lock);
        kept.push_back (message.toStdString());
    }

    std::mutex lock;
    std::vector<std::string> kept;
};

/** Codex's server table naming `command`, as Codex writes it. */
inline std::string tomlEntry (const std::string& command)
{
    return "[mcp_servers.brimvale]\ncommand = \"" + command + "\"\nargs = [\"mcp\"]\n";
}

/** A Codex program that takes its time (a second), then, when asked to add, runs `onAdd` with
    $cmd the command it was given: the repair is still running well after it started. */
inline void slowCodex (const TempHome& user, const std::string& onAdd)
{
    user.program ("codex", "cmd=; seen=\n"
                           "for a in \"$@\"; do if [ -n \"$seen\" ] && [ -z \"$cmd\" ]; then cmd=$a; fi; [ \"$a\" = -- ] && seen=1; done\n"
                           "sleep 1\n"
                           "if [ \"$2\" = add ]; then\n" + onAdd + "fi\n");
}

/** What a well-behaved Codex does on add: writes its table naming $cmd into `config`. */
inline std::string writesEntry (const std::filesystem::path& config)
{
    return "printf '[mcp_servers.brimvale]\\ncommand = \"%s\"\\nargs = [\"mcp\"]\\n' \"$cmd\" > '" + config.string() + "'\n";
}

/** A registry over the temporary user, naming the user's stand-in tool, with the system's
    programs (found on the user's PATH). */
inline std::shared_ptr<const tamblet::mcpclients::Registry> registryFor (const TempHome& user)
{
    return std::make_shared<const tamblet::mcpclients::Registry> (
        tamblet::mcpclients::findClientPaths(), std::make_shared<tamblet::mcpclients::SystemPrograms>(), user.tool);
}
} // namespace repairfixtures
