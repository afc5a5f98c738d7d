#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/sections/CeilingApproach.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session::config
{
/** How a master's loudness is landed on its target: the landing's limits, the limiter budget by
    target loudness, the max modes, and the value sets of the curve, curve3 and rule-4 methods. */
struct LandingTuning
{
    /** The limiter budget in dB chosen by the target loudness. */
    struct LimiterBudget
    {
        double quietDb = 0.0;                 ///< for a target below middleLufs[0]
        double middleDb = 0.0;                ///< for a target from middleLufs[0] up to middleLufs[1]
        double loudDb = 0.0;                  ///< for a louder target
        std::array<double, 2> middleLufs {};
    };

    /** One max mode. Its optional cleaner flag is checked and not kept: the engine reads it. */
    struct MaxMode
    {
        double budgetDb = 0.0; ///< the mode's limiter budget, on a 0.25 dB step
    };

    /** The loudness bounds of the max modes and their budgets, no mode below the one before. */
    struct Max
    {
        double ceilingLufs = 0.0;
        double floorLufs = 0.0;
        MaxMode clean;
        MaxMode dense;
        MaxMode extreme;
        MaxMode nuke;
        double budgetResolutionDb = 0.0;
    };

    /** The curve method's values for one max mode. */
    struct CurveMode
    {
        double cutMaxDb = 0.0;
        double priorU = 0.0;
        double lever = 0.0;
        double gainSlope = 0.0;
    };

    /** The value set of the curve loudness modes. */
    struct Curve
    {
        double limiterA = 0.0;
        double limiterB = 0.0;
        double glueShare = 0.0;
        double limiterToleranceDb = 0.0;
        double cutToleranceDb = 0.0;
        double gainProbeDb = 0.0;
        double saturationKnobDb = 0.0;
        double minLever = 0.0;
        std::int32_t renders = 0;
        std::int32_t passes = 0;
        CurveMode clean;
        CurveMode dense;
        CurveMode extreme;
        CurveMode nuke;
    };

    /** The value set of the curve3 loudness modes. */
    struct Curve3
    {
        double needA = 0.0;
        double needB = 0.0;
        double cutMaxDb = 0.0;
        double curveStepDb = 0.0;
        double cutEventsPerSecond = 0.0;
        double cutMergeMs = 0.0;
        double cutRunMaxMs = 0.0;
        double cutWindowS = 0.0;
        double cutColumnMs = 0.0;
        double glueShare = 0.0;
        double glueMaxDb = 0.0;
        double gluePlrFromDb = 0.0;
        double gluePlrSpanDb = 0.0;
        double glueFloor = 0.0;
        double limiterBaseDb = 0.0;
        double limiterSoftDb = 0.0;
        double saturationSoftDb = 0.0;
        double saturationSlope = 0.0;
        double toleranceDb = 0.0;
        double softToleranceDb = 0.0;
        double cutToleranceDb = 0.0;
        double gainProbeDb = 0.0;
        double firstGainSlope = 0.0;
        double saturationKnobDb = 0.0;
        double leverPrior = 0.0;
        double minLever = 0.0;
        std::int32_t renders = 0;
        std::int32_t passes = 0;
    };

    /** The rule-4 values of one max mode. */
    struct Rule4Mode
    {
        double lambda = 0.0;
        double limiterPushDb = 0.0;
        /** Stays NaN, not 0 dB, when the key fails to bind. */
        double pumpCapDb = std::numeric_limits<double>::quiet_NaN();
        double ceilingLufs = 0.0;
        double damageMax = 0.0;
        double asIsAtLufs = 0.0;
    };

    /** The value set of the curve4 loudness modes; nuke has no rule-4 values. */
    struct Rule4
    {
        Rule4Mode clean;
        Rule4Mode dense;
        Rule4Mode extreme;
        double asIsLimiterMaxDb = 0.0;
        double asIsGainMaxDb = 0.0;
        double targetLambdaMax = 0.0;
        double targetPushMinDb = 0.0;
        double targetDamageMin = 0.0;
        double quietLimiterMaxDb = 0.0;
        CeilingApproach ceilingApproach = CeilingApproach::whole;
        std::int32_t ceilingApproachProbes = 0;
        double ceilingApproachWithinLu = 0.0;
    };

    std::int32_t passes = 0;      ///< the most passes one landing takes
    double toleranceLu = 0.0;     ///< the landing's loudness tolerance
    double truePeakAimDb = 0.0;
    bool onSourceGate = false;    ///< gate with the source's momentary loudness when known
    LimiterBudget limiterBudget;
    Max max;
    double limiterSlopeBelow = 0.0;
    double limiterSlopeSpacingDb = 0.0;
    std::int32_t preLimiterCacheMb = 0; ///< MiB of the pass engine's pre-limiter cache
    Curve curve;
    Curve3 curve3;
    Rule4 rule4;
};

/** Reads the landing table. Limiter and max budgets must lie on a 0.25 dB step and rise from
    mode to mode; the rule-4 probe count may not exceed what its approach can use. */
void bindLanding (Binder& section, LandingTuning& out);
} // namespace vantrel::session::config
