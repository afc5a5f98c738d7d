#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace vantrel::session
{
/** What a master's cost check compares its stage levers against, taken from the master plan and
    the measured run: the total the planned shares divide, the scale in dB of the whole planned
    reduction, the reduction the levers measured together, and the cut lever's knob maximum. */
struct LeverPlan
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double total = 1.0;                 ///< a lever's planned value is its share times this
    double scaleDb = nan;               ///< the planned reduction in dB that a planned value stands for
    double measuredTotalDb = 0.0;       ///< the measured reduction of all levers
    double thirdKnobMaximum = nan;      ///< the cut lever's knob at its limit
};

/** The verdict on one stage lever (glue, saturation or cut) of a master. */
struct LeverVerdict
{
    /** Verdict codes; the engine refines `shortWithoutLimit` by what the rebalancing recorded. */
    enum Code : std::uint8_t
    {
        asPlanned = 0,
        shortAtKnobMaximum = 1,         ///< did less than planned with its knob at the top
        beyondAtKnobMinimum = 2,        ///< did more than planned with its knob at the bottom
        cutShortAtKnobMaximum = 3,      ///< the cut lever, likewise
        cutBeyondAtKnobMinimum = 4,
        didNotRun = 6,                  ///< planned or measured work without the lever running
        offPlan = 7,                    ///< away from the plan with room left on the knob
        noPlan = 9                      ///< the share is not a number
    };

    std::optional<double> planned;      ///< the share clamped to 0..1 times the plan's total
    double measuredDb = 0.0;
    double measuredShare = 0.0;         ///< of the measured total; 0 without one
    std::optional<double> knob;         ///< when the lever ran
    std::uint8_t code = noPlan;
};

/** Judges one lever: its planned share, its measured reduction in dB, whether it ran and at what
    knob, and whether it is the third (cut) lever, whose knob runs to the plan's maximum. */
LeverVerdict leverVerdict (const LeverPlan& plan, double share, double measuredDb, bool ran,
                           std::optional<double> knob, bool thirdLever) noexcept;

/** a / b limited to 0..1; absent unless b is above 0. */
std::optional<double> shareOf (double a, double b) noexcept;
} // namespace vantrel::session
