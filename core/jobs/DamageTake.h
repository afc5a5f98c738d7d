#pragma once

#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** One take of a master as the Damage-stop search and the Knee fit drive it: made, graded and
    compared with other takes, and reported only when the search says so. */
class DamageTake
{
public:
    virtual ~DamageTake() = default;

    /** Opens, queues, renders and settles the master without reporting it; false when the take
        failed (the failure was reported). */
    virtual bool run() = 0;
    /** Delivers the made master and waits for its damage grading; false when cancelled. */
    virtual bool grade() = 0;
    /** True when the take leaves nothing to search. */
    virtual bool asIs() const = 0;
    /** The take's curve-4 start loudness, LUFS; NaN when unknown. */
    virtual double startLufs() const = 0;
    /** The loudness the master delivers, LUFS; NaN when unknown. */
    virtual double deliveredLufs() const = 0;
    /** The made master's integrated loudness, LUFS; NaN when unknown. */
    virtual double integratedLufs() const = 0;
    /** clamp (-ODG, 0, 4) of the master's damage grading; NaN when it was not graded or has no ODG. */
    virtual double damage() const = 0;
    /** Adds a line to the take's log now. */
    virtual void addNote (std::string line) = 0;
    /** Reports `mastered` and `settled`, then shows the damage grading stage. */
    virtual void finish() = 0;
    /** Reports `damaged` when the order grades damage; the take counts as reported. */
    virtual void announce() = 0;
    /** Ends a search on this take with `stopped`: the chosen try's index and the search's lines. */
    virtual void stop (int choice, std::vector<std::string> lines) = 0;
};
} // namespace tamblet::brimvale
