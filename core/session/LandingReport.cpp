/*
 * Turns an ended gain search into the session's landing report in two stages. beginLandingReport
 * takes the outcome and the pass records in one go, then stepLandingReport is called with the same
 * counter until it returns true, copying the trace points in portions. The report's tracesCopied
 * flag ends that loop and makes later calls return at once.
 */
#include "core/session/LandingReport.h"

#include "core/engine/GainSearch.h"
#include "core/session/MasterRun.h"

#include <algorithm>
#include <array>

namespace vantrel::session
{
bool beginLandingReport (const GainSearch& search, std::uint32_t passOffset, std::uint64_t work, MasterRun& run,
                         LandingReport& report) noexcept
{
    report = LandingReport {};
    GrowBuffer<PassRecord>& store = run.buffers.passRecords;
    // The smaller of the two limits is passed on, so landingOutcome is not told of more room than
    // the store has.
    const auto capacity = static_cast<std::uint32_t> (std::min<std::uint64_t> (store.length(), passRecordCapacity));
    LandingOutcome outcome;
    if (! landingOutcome (search, passOffset, work, store.data(), capacity, outcome))
        return false;

    report.kind = outcome.kind;
    report.outcome = outcome;
    report.deliverPcm = outcome.kind != LandingOutcome::Kind::cancelled && outcome.kind != LandingOutcome::Kind::failed ? 1 : 0;
    report.wall = outcome.wall;
    report.wallSlope = outcome.wallSlope;
    report.wallP95 = outcome.wallP95;
    report.readingPasses = outcome.probes;
    // The run's trace headers are cleared here because the steps that follow fill the glue and
    // saturation ones afresh.
    run.traces = {};
    return true;
}

bool stepLandingReport (const GainSearch& search, MasterRun& run, LandingReport& report, std::uint64_t& counter,
                        std::uint64_t budget) noexcept
{
    if (report.tracesCopied != 0)
        return true;
    // The first copied view's point count stands for the others: zero ends the copy, and the
    // optional lists are measured against it.
    const std::uint64_t points = search.reductionTraces[copiedTraceViews[0]].points.size();
    if (points == 0)
    {
        report.tracesCopied = 1;
        return true;
    }

    // The limiter's and the peak cut's traces share the gain-reduction list, one bucket each; the
    // glue's and the saturation's are left out when their list cannot hold them.
    MasterRunBuffers& b = run.buffers;
    // The halving rounds down: a list of 2001 rows gives two buckets of 1000, the second starting
    // at row 1000, and the last row stays unused.
    const std::uint64_t bucket = b.gainReduction.length() / 2;
    const auto optional = [points] (GrowBuffer<CopiedTracePoint>& list) {
        return list.length() >= points ? TraceRows { list.data(), list.length() } : TraceRows {};
    };
    const std::array<TraceRows, 4> rows { TraceRows { b.gainReduction.data(), bucket },
                                          TraceRows { b.gainReduction.data() + bucket, bucket }, optional (b.glueTrace),
                                          optional (b.saturationTrace) };
    const std::uint64_t answer =
        copySearchTraces (search, rows, run.identity.runRate, report.outcome, run.traces.glue, run.traces.saturation, counter, budget);
    // The state is in the low byte of the answer, where 1 means finished. Any other value returns
    // false and leaves tracesCopied clear, so a later call carries on from the counter.
    if ((answer & 0xFF) != 1)
        return false;
    report.tracesCopied = 1;
    return true;
}
} // namespace vantrel::session
