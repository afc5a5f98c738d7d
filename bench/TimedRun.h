#pragma once

#include <string>
#include <vector>

namespace brimvale::bench
{
/** What one run of a command cost, as the system counted it for the child, or why the run did
    not count. */
struct TimedRun
{
    /** User and system CPU time of the child, in seconds. */
    double cpuSeconds = 0.0;

    /** Time from starting the child to reaping it, in seconds. */
    double wallSeconds = 0.0;

    /** The child's peak resident memory (ru_maxrss), in kilobytes. */
    long peakKilobytes = 0;

    /** Empty when the command ran and exited 0; else why not ("cannot start x: ...",
        "x exited with status 3", "x was killed by signal 9"). */
    std::string failure;

    /** Runs args[0], looked up on PATH, with args as its argument vector (no shell between), its
        standard input, output and error on /dev/null, and waits for it. */
    static TimedRun of (const std::vector<std::string>& args);
};
} // namespace brimvale::bench
