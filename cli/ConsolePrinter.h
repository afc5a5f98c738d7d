#pragma once

#include "cli/MasterBoard.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** The words of a job's progress: the stage ("Rendering", "Pass 3"; empty for an unknown stage),
    behind "Gentler: try N · " for a later try of a Damage-stop search. */
std::string progressText (const brimvale::MasterProgress& progress);

/** The pass field of a progress line, "pass 2/12  ": the passes done and the passes the mode
    expects (never fewer than done), or the passes taken once the render has ended ("pass 4/4  ").
    Empty for a take whose mode expects no count (a loudness mode, a fit) and for a render that
    ended without passes. */
std::string passField (const brimvale::MasterProgress& progress);

/** Prints the master jobs' progress and events on a C stream, one line each, headed by the
    seconds since the printer was made and the job's label. A job's progress line is printed only
    when its words change, when its stage's walk or its bar first reaches its end, or 3 s after
    its last one, however often it reports. Used as a board's listener, it is called under the
    board's mutex and has no lock of its own. */
class ConsolePrinter final : public MasterBoard::Listener
{
public:
    /** The steady clock a printer reads; a test may hand one of its own. */
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /** Prints to `stream` (not owned) with one label per job. */
    ConsolePrinter (std::vector<std::string> labels, std::FILE* stream, Clock clock = &std::chrono::steady_clock::now);

    /** "[   1.2s] CD         bar  40.0%  walk  12.5%  pass 2/12  Pass 2" when the words changed,
        the walk or the bar reached 100 %, or 3 s have passed; without the pass field when
        `passField` gives none. */
    void progress (std::size_t job, const brimvale::MasterProgress& progress) override;

    /** "[   1.2s] Dense      mastered". */
    void message (std::size_t job, const std::string& text) override;

private:
    struct Printed
    {
        std::string text;
        std::chrono::steady_clock::time_point at {};
        bool walked = false; ///< the line showed its stage's walk at its end
        bool made = false;   ///< the line showed the bar at its end
    };

    double seconds() const;
    const std::string& labelOf (std::size_t job) const;

    std::vector<std::string> labels;
    std::FILE* stream;
    Clock clock;
    std::vector<Printed> printed;
    std::chrono::steady_clock::time_point start;
};
} // namespace tamblet::cli
