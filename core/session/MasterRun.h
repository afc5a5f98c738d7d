#pragma once

#include "core/analysis/TraceQuantiles.h"
#include "core/chain/ChainSettings.h"
#include "core/chain/StageSettings.h"
#include "core/chain/EqCurve.h"
#include "core/engine/CopiedTracePoint.h"
#include "core/engine/Curve4Plan.h"
#include "core/engine/PassRecord.h"
#include "core/engine/TraceHeader.h"
#include "core/engine/TraceRow.h"
#include "core/grading/DamagePlan.h"
#include "core/measure/EnvelopeIndex.h"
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
    std::uint8_t begun = 0;              ///< the quantile pass of the next column has begun
    TraceQuantiles quantiles;            ///< that pass
};

/** The lists a run owns, sized from its plan; each holds its own count. */
struct MasterRunBuffers
{
    GrowBuffer<double> sections;         ///< the section table
    /** Two rows per gain-reduction bucket: the limiter's trace, then the peak cut's from the
        bucket count on. */
    GrowBuffer<CopiedTracePoint> gainReduction;
    GrowBuffer<CopiedTracePoint> glueTrace;       ///< one row per bucket while the glue trace is on
    GrowBuffer<CopiedTracePoint> saturationTrace; ///< one row per bucket while the saturation trace is on
    GrowBuffer<PassRecord> passRecords;  ///< the store of the search's pass records, 32 of them
    GrowBuffer<double> bandEnergy;       ///< hop rows of the band energy, then as many report rows
    GrowBuffer<double> blockValues;      ///< per 100 ms block: the output's momentary loudness
    GrowBuffer<double> blockValuesSecond; ///< per 100 ms block: the output's short-term loudness
    GrowBuffer<double> blockRows;
    GrowBuffer<double> statistics;
    GrowBuffer<TraceRow> traceSamples;   ///< the output's level rows, the channels of a step side by side
    GrowBuffer<EnvelopeNode> traceFrames; ///< the level statistics of each step: left, right, mid, side
    GrowBuffer<CurvePoint> eqCurves;     ///< the master's two EQ curves, one after the other
    GrowBuffer<double> deliveredRows;    ///< the delivery render's statistics rows, 10 values each
};

/** What the tables read of a finished run besides the master record's own traces: the glue and
    saturation traces (rows in the run's buffers), the output's loudness series, one value per
    block of `blockFrames` run frames, and the level statistics of each level-row step. */
struct MasterRunTraces
{
    TraceHeader glue;
    TraceHeader saturation;
    const double* momentary = nullptr;   ///< null when the run kept no momentary series
    const double* shortTerm = nullptr;   ///< null when the run kept no short-term series
    std::uint64_t blockCount = 0;        ///< values in each series
    std::uint64_t blockFrames = 0;       ///< run frames per block
    const EnvelopeNode* levelStats = nullptr;
    std::uint64_t levelStatCount = 0;    ///< one per level-row step once they are present
};

/** The session's record of one master run, parallel to its master list: the chain the run renders
    with, the grading set-up, the run's identity, its buffers and the progress of its report
    rows. A new record holds the plan's default chain, the default crest settings, nothing
    present and every list empty. */
struct MasterRun
{
    ChainSettings chain;                 ///< the plan's; at completion, the engine's final stages
    Curve4Plan curve4;                   ///< the plan's: what a search for another level reads
    MasterRunGrading grading;
    MasterRunIdentity identity;
    MasterRunBuffers buffers;
    MasterRunProgress progress;
    MasterRunTraces traces;              ///< views into `buffers`, filled when the master finishes

    /** Moves `source` into `destination`: the plain parts are copied, each list passes over
        (the destination's own list released first) and the source's lists are left empty. A
        record moved into itself is unchanged. */
    static void moveFrom (MasterRun& destination, MasterRun& source) noexcept;
};
} // namespace vantrel::session
