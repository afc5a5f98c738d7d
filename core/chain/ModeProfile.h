#pragma once

#include "core/tuning/FrozenDoc.h"

#include <cstdint>

namespace vantrel::session
{
/** The landing profile of a curve loudness mode, read from the tuning: its limiter knee, its
    lever and gain priors, its render and pass budgets and, for the curve-3 and curve-4 modes,
    the cut-column, glue and softness laws. All 0, and not valid, for any other mode. */
struct ModeProfile
{
    double limiterA = 0.0;
    double limiterB = 0.0;
    double glueShare = 0.0;
    double toleranceDb = 0.0;
    double cutToleranceDb = 0.0;
    double gainProbeDb = 0.0;
    double saturationKnobDb = 0.0;
    double minLever = 0.0;
    std::int32_t renders = 0;
    std::int32_t passes = 0;
    double cutMaxDb = 0.0;
    double priorU = 0.0;
    double lever = 0.0;
    double gainSlope = 0.0;
    std::uint8_t valid = 0;
    std::uint8_t curve3 = 0;       ///< 1 for the curve-3 and curve-4 modes
    double needA = 0.0;
    double needB = 0.0;
    double curveStepDb = 0.0;
    double cutEventsPerSecond = 0.0;
    double cutMergeMs = 0.0;
    double cutRunMaxMs = 0.0;
    double cutWindowS = 0.0;
    double cutColumnMs = 0.0;
    double glueMaxDb = 0.0;
    double gluePlrFromDb = 0.0;
    double gluePlrSpanDb = 0.0;
    double glueFloor = 0.0;
    double limiterBaseDb = 0.0;
    double limiterSoftDb = 0.0;
    double saturationSoftDb = 0.0;
    double saturationSlope = 0.0;
    double softToleranceDb = 0.0;
};

/** The profile of a `LoudnessMode` code from the tuning root: "landing.curve" with its per-mode
    table for the curve modes 5..8, "landing.curve3" for the curve-3 and curve-4 modes 9..16. A
    missing or unusable value leaves the profile not valid instead of stopping the program. */
ModeProfile modeProfile (NodeRef tuning, std::uint8_t mode) noexcept;
} // namespace vantrel::session
