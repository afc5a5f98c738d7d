#pragma once

#include <cstdint>
#include <string>

namespace tamblet::mcpclients
{
/** How one run of a client's program ended. */
struct ProgramRun
{
    /** The program's exit code; -1 when it was not started or did not finish in time. */
    std::int32_t exitCode = -1;
    /** What it wrote on standard output and standard error together; for a program stopped at
        the time limit, what the limit was ("it did not finish in 30 s"). */
    std::string output;
    /** It was still running at the time limit and was killed (exitCode is then -1). */
    bool timedOut = false;
};
} // namespace tamblet::mcpclients
