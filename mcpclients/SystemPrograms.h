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
    holds nothing but that limit and may be shared freely. */
class SystemPrograms final : public Programs
{
public:
    /** How long a program may run, in milliseconds, unless told otherwise. */
    static constexpr int defaultTimeLimitMs = 30000;

    /** `limitMs` is how long a run may take; anything but the default is for tests, which want a
        hanging program stopped sooner. */
    explicit SystemPrograms (int limitMs = defaultTimeLimitMs) noexcept : timeLimitMs (limitMs) {}

    /** The first regular file with an execute bit named `name` in an absolute folder of PATH (split
        at ':'), else in home/.local/bin when HOME is absolute; empty when there is none. Relative
        folders of PATH, the current folder among them, are never searched, and a name holding
        '/' is never looked for. */
    std::filesystem::path find (std::string_view name) const override;

    /** Starts the first argument as the program with the others as its arguments, standard input
        from /dev/null and standard output and error into one pipe that is read while it runs.
        A program that cannot be started gives -1 and no output; one still running after the time
        limit (30 s) is killed with everything it started in its process group, reaped, and gives
        -1, timedOut and "it did not finish in 30 s". A program ended by a signal gives 128 plus
        the signal's number. */
    ProgramRun run (const std::vector<std::string>& arguments) const override;

private:
    int timeLimitMs;
};

/** The full path of the running program's own file, links resolved; empty when it cannot be read. */
std::filesystem::path runningExecutable();
} // namespace tamblet::mcpclients
