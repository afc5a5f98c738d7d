#pragma once

#include "core/chain/ChainSettings.h"
#include "core/chain/StageSettings.h"
#include "core/engine/CopiedTracePoint.h"
#include "core/engine/PassRecord.h"
#include "core/engine/TraceHeader.h"
#include "core/grading/DamagePlan.h"
#include "core/numeric/GrowBuffer.h"
#include "core/tuning/AnalyzerSettings.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The grading set-up of a run that rendered for grading. */
struct MasterRunGrading
{
    std::uint8_t present = 0;
    std::uint64_t outputCopyBytes = 0;   ///< of the damage plan's output copy
    DamagePlan damage;                   ///< how the master is graded
    StageSettings referenceStages;       ///< the stage settings the grader compares with
};

/** Which run this is: the master, the source and analysis it ran on, the plan and build it ran
    with, and the plan's rate, frames and crest settings. */
struct MasterRunIdentity
{
    std::uint32_t masterId = 0;
    std::uint64_t sourceKey = 0;
    std::uint64_t analysisKey = 0;
    std::uint64_t planFingerprint = 0;
    std::uint64_t buildWord = 0;         ///< the second word of the build identity
    std::uint32_t runRate = 0;
    std::int32_t runFrames = 0;
    CrestSettings crest;                 ///< band edges, hop, floor and band-share floor
};

/** How far the report rows of a run have been copied. */
struct MasterRunProgress
{
    std::uint64_t nextReportRow = 0;
    std::int32_t quantilesDone = 0;      ///< finished trace quantiles, 0..5
    std::uint8_t begun = 0;
};

/** The lists a run owns, sized from its plan; each holds its own count. The three trace lists
    receive the landed pass's view traces when the landing report copies them: the glue and
    limiter-gain traces side by side in `gainReduction` (one bucket of rows each), the peak-cut
    trace in `glueTrace` and the saturation trace in `saturationTrace`, each of those two only
    while its list has room. */
struct MasterRunBuffers
{
    GrowBuffer<double> sections;         ///< the section table
    GrowBuffer<CopiedTracePoint> gainReduction;   ///< two rows per gain-reduction bucket
    GrowBuffer<CopiedTracePoint> glueTrace;       ///< one row per bucket while the glue trace is on
    GrowBuffer<CopiedTracePoint> saturationTrace; ///< one row per bucket while the saturation trace is on
    GrowBuffer<PassRecord> passRecords;  ///< the store of the search's pass records, 32 of them
    GrowBuffer<double> bandEnergy;       ///< hop rows of the band energy, then as many report rows
    GrowBuffer<double> blockValues;      ///< per 100 ms block
    GrowBuffer<double> blockValuesSecond;
    GrowBuffer<double> blockRows;
    GrowBuffer<double> statistics;
    GrowBuffer<double> traceSamples;
    GrowBuffer<double> traceFrames;
};

/** The session's record of one master run, parallel to its master list: the chain the run renders
    with, the grading set-up, the run's identity, its buffers and the progress of its report
    rows. A new record holds the plan's default chain, the default crest settings, nothing
    present and every list empty. */
struct MasterRun
{
    ChainSettings chain;                 ///< the plan's; at completion, the engine's final stages
    MasterRunGrading grading;
    MasterRunIdentity identity;
    MasterRunBuffers buffers;
    MasterRunProgress progress;
    /** The headers of the third and fourth view traces the landing report copied (the first two
        stay with the landing outcome). */
    std::array<TraceHeader, 2> traces {};

    /** Moves `source` into `destination`: the plain parts are copied, each list passes over
        (the destination's own list released first) and the source's lists are left empty. A
        record moved into itself is unchanged. */
    static void moveFrom (MasterRun& destination, MasterRun& source) noexcept;
};
} // namespace vantrel::session
