#pragma once

#include "mcpclients/ProgramRun.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcpclients
{
/** Finds and runs the AI clients' own programs ("claude", "codex"). Stateless to its callers:
    find and run may be called from several threads at once. */
class Programs
{
public:
    virtual ~Programs() = default;

    /** The full path of the program called `name`; empty when it is not found. */
    virtual std::filesystem::path find (std::string_view name) const = 0;

    /** Runs the executable named by the first argument with the others, as an argument vector
        (no shell), and waits for it within a time limit; one still running then is stopped and
        reported as timedOut. */
    virtual ProgramRun run (const std::vector<std::string>& arguments) const = 0;
};
} // namespace tamblet::mcpclients
