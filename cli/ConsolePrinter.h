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

/** Prints the master jobs' progress and events on a C stream, one line each, headed by the
    seconds since the printer was made and the job's label. A job's progress line is printed only
    when its words change or 3 s after its last one, however often it reports. Used as a board's
    listener, it is called under the board's mutex and has no lock of its own. */
class ConsolePrinter final : public MasterBoard::Listener
{
public:
    /** The steady clock a printer reads; a test may hand one of its own. */
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /** Prints to `stream` (not owned) with one label per job. */
    ConsolePrinter (std::vector<std::string> labels, std::FILE* stream, Clock clock = &std::chrono::steady_clock::now);

    /** "[   1.2s] Dense      bar  40.0%  walk  12.5%  pass 2/4  Pass 2" when the words changed or
        3 s have passed. */
    void progress (std::size_t job, const brimvale::MasterProgress& progress) override;

    /** "[   1.2s] Dense      mastered". */
    void message (std::size_t job, const std::string& text) override;

private:
    struct Printed
    {
        std::string text;
        std::chrono::steady_clock::time_point at {};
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
