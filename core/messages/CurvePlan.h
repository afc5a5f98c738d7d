#pragma once

#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** One device's plan in a curve-mode master: what was planned, what it took, and why the plan
    ended (a curve stop reason, 0 "on plan" .. 7 "fallback landing"). */
struct StagePlan
{
    std::optional<double> plan;
    std::optional<double> taken; ///< dB
    std::optional<double> gain;  ///< dB; read by the pass figures only
    std::uint8_t stop = 0;
};

/** A curve-4 master's push of the limiter and the pumping predicted for it. */
struct PumpingPlan
{
    double lambda = 0.0;                          ///< loudness gained per dB of push, LU per dB
    double push = 0.0;                            ///< the push the mode gives the limiter, dB
    std::uint8_t character = 0;                   ///< the saturation's character, 0..7
    std::optional<double> loweredPush;            ///< the push lowered for the cap, dB
    std::optional<double> cap;                    ///< the pumping cap, dB
    std::optional<double> predictedWhenLowered;   ///< pumping predicted at the lowered push, dB
    std::optional<double> predicted;              ///< pumping predicted at the mode's push, dB
    bool capped = false;                          ///< the push was lowered to keep under the cap
};

/** The curve plan of a master: the four device plans, the steering and the pumping plan. */
struct CurvePlan
{
    bool present = false;           ///< the master was planned as a curve mode
    bool curve4 = false;            ///< the plan is a curve-4 push
    /** The max mode the curve mode stands on (`baseMaxMode` of the loudness mode), whose label
        the plan notes name. */
    std::uint8_t baseMode = 0;
    double limiterBudget = 0.0;     ///< the mode's limiter budget, dB
    double rarePeaks = 0.0;         ///< the source's rare-peaks level, dB
    StagePlan peakCut;
    StagePlan glue;
    StagePlan saturation;
    StagePlan limiter;
    std::optional<double> ownClipper; ///< the limiter's own clipper taken alone, dB
    std::optional<double> drive;      ///< the saturation drive on the knob, dB
    std::uint32_t wholeRenders = 0;
    std::uint32_t replayedRenders = 0;
    std::uint8_t steeringStop = 0;
    PumpingPlan pumping;
};
} // namespace vantrel::session
