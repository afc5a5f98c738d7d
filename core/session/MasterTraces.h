#pragma once

#include "core/chain/EqCurve.h"
#include "core/engine/TraceHeader.h"
#include "core/engine/TraceRow.h"

#include <cstdint>

namespace vantrel::session
{
struct MasterEngine;
struct MasterRecord;
struct MasterRun;

/** What a finished master keeps of its render for the tables and the report: the limiter's and
    the peak cut's reduction traces, the output's level rows, the two EQ curves of the settings it
    was made with, and its frame counts at the source's and the run's rate. The rows are views
    into the lists of the master's run record (or, in a report, the report's own copies). */
struct MasterTraces
{
    TraceHeader limiter;
    TraceHeader peakCut;
    /** Level rows over the output, a step at a time: one row per channel, channel 0 first. */
    const TraceRow* levelRows = nullptr;
    std::uint64_t levelRowCount = 0;
    std::uint32_t levelChannels = 0;     ///< rows per step, 1 or 2; 0 while there are no level rows
    /** Curve A (the whole EQ) and, after it, curve B (without the high-pass), `eqPointCount` each. */
    const CurvePoint* eqCurves = nullptr;
    std::uint32_t eqPointCount = 0;
    std::uint64_t sourceFrames = 0;
    std::uint64_t runFrames = 0;
    std::uint32_t sourceRate = 0;        ///< Hz
    std::uint32_t runRate = 0;           ///< Hz, the rate of the traces and level rows
};

/** Keeps what the tables read of a finished master in its record and run record, within the
    run's buffers sized by the plan: the headers of the landed pass's reduction traces that its
    landing report copied (the record's landing must be in place), and, copied out of its engine,
    the output's level rows and level statistics, its loudness series, and the EQ curves of the
    record's settings at `sourceRate`. A list that does not fit its buffer, or that the
    engine did not make, is left absent. Allocates nothing. */
void keepMasterTraces (MasterRecord& record, MasterRun& run, const MasterEngine& engine, double sourceRate,
                       std::uint64_t sourceFrames) noexcept;
} // namespace vantrel::session
