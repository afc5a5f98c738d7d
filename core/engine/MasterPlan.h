#pragma once

#include "core/chain/ChainSettings.h"
#include "core/chain/LandingRules.h"
#include "core/chain/ModeProfile.h"
#include "core/chain/SaturationDrive.h"
#include "core/engine/Curve4Plan.h"
#include "core/grading/DamagePlan.h"
#include "core/engine/SearchSettings.h"
#include "core/engine/VinylCheck.h"
#include "core/tuning/AnalyzerSettings.h"
#include "core/tuning/RefusalCode.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** Everything one master run needs, fixed before it starts: whether it may run, the chain it
    renders with, the landing of its gain search, the as-is decision, the steering of a curve
    master, the run's geometry and the memory it holds. A plain value copied as a whole; its
    only pointer is the momentary series its searches borrow. */
struct MasterPlan
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    RefusalCode status = rejectedContract; ///< `notRejected` once built, else why the plan is refused
    ChainSettings chain;
    SearchSettings search;
    std::uint8_t altStagesPresent = 0;     ///< the engine renders with `altStages`
    StageSettings altStages;               ///< resolved again without the hand-set shares

    std::uint32_t runRate = 0;             ///< Hz
    std::int32_t runFrames = 0;            ///< the source's length at the run rate
    std::int32_t grTraceBuckets = 0;       ///< buckets of each gain-reduction trace
    std::uint64_t preLimiterCacheGrant = 0; ///< bytes granted to the pre-limiter cache; 0 is no cache
    double handDriveRatio = nan;           ///< the drive ratio of a hand-set saturation share
    std::uint64_t bandEnergyHops = 0;
    std::uint64_t blocks100ms = 0;         ///< the larger of the run's and the source's 100 ms blocks
    std::uint64_t statisticBlocks = 0;     ///< the larger of blocks100ms and bandEnergyHops
    std::uint64_t traceBlockSamples = 0;   ///< traceBlockFrames times the channels
    std::uint64_t traceBlockFrames = 0;    ///< min (run frames, 2048)
    std::uint64_t blockFrames = 0;         ///< frames per 100 ms at the run rate
    CrestSettings crest;                   ///< as the analysis settings give it
    double sourceLufs = 0.0;
    std::uint64_t memoryBytes = 0;         ///< held for the run's life
    std::uint64_t peakWorkBytes = 0;       ///< the largest single working area
    std::uint64_t scratchBytes = 0;        ///< the level-statistics and trace scratch
    std::uint8_t hopPlanOk = 0;
    std::uint8_t glueTraceOn = 0;
    std::uint8_t saturationTraceOn = 0;

    VinylCheck vinyl;

    std::uint8_t mode = 0;                 ///< the effective loudness mode
    double floorLufs = nan;                ///< the loudness floor of a max mode

    std::uint8_t rule4Mode = 0;            ///< the mode when it is a curve-4 mode
    std::uint8_t asIsKind = 0;             ///< 0 master with a gain search, 1 keep unchanged, 2 adjust with one render
    double asIsGainDb = 0.0;
    double asIsCeilingDbTp = 0.0;
    std::uint8_t asIsDither = 0;
    std::uint8_t landingDecided = 0;
    double asIsAtLufs = 0.0;               ///< the landing rules' as-is threshold
    double asIsPushDb = 0.0;               ///< the limiter push
    std::uint8_t overLimit = 0;            ///< the push lies above its limit
    double asIsRemainderDb = 0.0;
    std::uint8_t landingQuiet = 0;         ///< the landing rules aim below every level ceiling (the quiet case)
    double landingTargetLufs = nan;        ///< the level the landing rules aim at
    std::uint8_t approach = 0;             ///< kind 2 with a ceiling approach
    std::uint8_t approachKeep = 0;         ///< kind 1 with an approach
    double approachLimit = 0.0;
    double approachGainDb = 0.0;
    double approachRemainderDb = 0.0;
    std::uint8_t curveModeRun = 0;         ///< the curve-mode steering ran

    ModeProfile profile;                   ///< the curve mode's profile, stored whole

    double glueBudgetDb = 0.0;
    double limiterShareDb = 0.0;
    double glueDepthDb = 0.0;
    double glueMix = 0.0;
    double steerStartGainDb = 0.0;
    double needDb = 0.0;
    double presetKnob = 0.0;
    std::uint8_t curveRulesPresent = 0;
    LandingRules curveRules;               ///< the rule-4 landing record of the steering
    double curveRulesValue = 0.0;
    double needOffsetDb = 0.0;
    std::uint8_t curveGlueOn = 0;          ///< the steered stages run the glue
    double glueWetReductionDb = 0.0;       ///< the wet reduction the steered glue was resolved at
    SaturationDrive saturation;            ///< the steered saturation block with its knob law
    double share = 0.0;

    StageSettings secondStages;            ///< a curve master's steered stage
    SearchSettings secondSearch;

    DamagePlan damage;                     ///< whether and how the master will be graded
    Curve4Plan curve4;                     ///< a curve-4 master's rule, start, drive and level
    std::uint64_t approachRenderBytes = 0; ///< the kept render of a curve-4 master's approach

    /** The 64-bit FNV-1a fingerprint of a chain, the same on every machine: every value in a
        fixed order, little-endian, a flag as 0 or 1, every NaN as the one quiet NaN, and the
        peak cut's own values only while its switch is on. */
    static std::uint64_t fingerprint (const ChainSettings& chain) noexcept;
};

/** Writes every default into `plan` and returns it. */
MasterPlan& masterPlanDefaults (MasterPlan& plan) noexcept;
} // namespace vantrel::session
