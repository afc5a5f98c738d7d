#pragma once

#include "mcpclients/Programs.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcpclients
{
/** The clients' programs as this computer has them: found on PATH or in home/.local/bin, run as
    a child process with both output streams drained while it runs and a limit of 30 seconds. It
    holds nothing and may be shared freely. */
class SystemPrograms final : public Programs
{
public:
    /** The first regular file with an execute bit named `name` in an absolute folder of PATH (split
        at ':'), else in home/.local/bin when HOME is absolute; empty when there is none. Relative
        folders of PATH, the current folder among them, are never searched, and a name holding
        '/' is never looked for. */
    std::filesystem::path find (std::string_view name) const override;

    /** Starts the first argument as the program with the others as its arguments, standard input
        from /dev/null and standard output and error into one pipe that is read while it runs.
        A program that cannot be started gives -1 and no output; one still running after 30 s is
        killed with everything it started in its process group, reaped, and gives -1 and "it did
        not finish in 30 s". A program ended by a signal gives 128 plus the signal's number. */
    ProgramRun run (const std::vector<std::string>& arguments) const override;

    /** How long a program may run, in milliseconds. */
    static constexpr int timeLimitMs = 30000;
};

/** The full path of the running program's own file, links resolved; empty when it cannot be read. */
std::filesystem::path runningExecutable();
} // namespace tamblet::mcpclients
