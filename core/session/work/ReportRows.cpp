/*
 * Fills in the crest rows and quantile blocks of finished masters, a small step on each call.
 * refreshReportRows works on the master at reportRowCursor: it copies rows from the crest analysis
 * into the run's area, then steps the quantile columns, which need those rows as weights.
 * postReportRows or failReportRows ends the master's turn by posting its notes and moving the
 * cursor on. Masters and runs are read by the same index, so the two arrays must stay aligned.
 */
#include "core/session/Session.h"

#include "core/analysis/TraceQuantiles.h"
#include "core/analysis/steps/ProgrammeFloorReport.h"
#include "core/engine/CostReadings.h"
#include "core/session/MasterRun.h"
#include "core/session/ResultNotes.h"
#include "core/session/work/DeliveryCrest.h"

#include <algorithm>
#include <span>

namespace vantrel::session
{
namespace
{
// One step copies at most 16 rows of 5 columns, which is 80 doubles.
constexpr std::uint64_t rowsPerStep = 16;
constexpr std::uint64_t reportColumns = 5;
constexpr std::int32_t quantileCount = 5;
constexpr std::uint32_t quantileQuantum = 1;

void postNote (Session& s, std::uint32_t id, const EngineMessage& message) noexcept
{
    SessionEvent note;
    note.itemId = id;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, message);
    s.postEvent (note);
}

// The run was made for this master, from the source and analysis the session holds now, with
// the plan and build the master record names.
bool runBelongs (const Session& s, const MasterRecord& m, const MasterRun& run) noexcept
{
    // The session's analysis key has to match both the run and the crest item, so rows measured
    // under another key are not taken for this master.
    const MasterRunIdentity& id = run.identity;
    return id.masterId == m.id && id.sourceKey == m.request.sourceKey && m.request.sourceKey == s.sourceKey
           && id.analysisKey == s.analysisKey && s.analysisKey == s.item (AnalysisKind::crest).key
           && id.planFingerprint == m.request.planFingerprint && id.buildWord == m.request.buildWord
           && id.runRate == m.request.runRate && id.runFrames == m.request.runFrames;
}

bool wantsRows (const MasterRecord& m, const MasterRun& run) noexcept
{
    if (m.hasResult == 0)
        return false;
    // An unavailable crest wants nothing, and neither does a known one whose five columns are
    // through, so a later pass steps over both.
    return m.crest.state == CrestState::pending
           || (m.crest.state == CrestState::known && m.quantiles.present != 0 && run.progress.quantilesDone < quantileCount);
}

// One step of the quantile pass of the next column; its block is filled once the pass ends.
void stepQuantiles (MasterRecord& m, MasterRun& run, const ProgrammeFloorReport& report) noexcept
{
    MasterRunProgress& p = run.progress;
    const CrestRows source { std::span<const double> (report.blocks.values, report.blocks.values != nullptr ? report.blocks.count : 0),
                             report.invalidReason };
    const GrowBuffer<double>& delivered = run.buffers.deliveredRows;
    MasterCrest master;
    master.done = true;
    master.blocks = m.crest.rowCount;
    master.complete = m.crest.delivered.noFrameLeftOut;
    master.rows = std::span<const double> (delivered.data(), delivered.data() != nullptr ? delivered.length() : 0);
    master.weights = std::span<const double> (m.crest.rows, m.crest.rows != nullptr ? m.crest.rowValues : 0);
    GrowBuffer<double>& values = run.buffers.blockValues;
    const std::span<double> heap (values.data(), values.data() != nullptr ? values.length() : 0);

    // begin runs once per column; the flag keeps later calls from starting the same column again.
    if (p.begun == 0)
    {
        p.quantiles.begin (source, master, static_cast<std::uint32_t> (p.quantilesDone), heap);
        p.begun = 1;
    }
    if (! p.quantiles.step (source, master, heap, quantileQuantum))
        return;
    const TraceQuantiles& q = p.quantiles;
    // A column without a valid value stores 0.0, so readers must look at the valid field beside
    // it.
    m.quantiles.blocks[static_cast<std::size_t> (p.quantilesDone)] = { q.reason, q.valid != 0 ? q.value : 0.0, q.valid, q.heapCount };
    // The index moves on and the flag is cleared together, so the next call begins the next column
    // on the same heap.
    ++p.quantilesDone;
    p.begun = 0;
}
} // namespace

void Session::refreshReportRows() noexcept
{
    // Past the last master the pass is over: the flag drops and the cursor returns to 0, ready for
    // a new pass from the first master.
    if (reportRowCursor >= masterCount || masters == nullptr || runs == nullptr)
    {
        reportRowsPending = 0;
        reportRowCursor = 0;
        return;
    }
    const std::uint64_t i = reportRowCursor;
    MasterRecord& m = masters[i];
    MasterRun& run = runs[i];
    if (! wantsRows (m, run))
    {
        ++reportRowCursor;
        return;
    }
    if (! runBelongs (*this, m, run))
    {
        failReportRows (i, MeasureReason::unsupported);
        return;
    }
    const AnalysisItem& crestItem = item (AnalysisKind::crest);
    if (crestItem.state == ItemState::pending)
    {
        // The crest analysis asks again when it is through.
        ++reportRowCursor;
        return;
    }
    if (crestItem.state != ItemState::done)
    {
        failReportRows (i, reportRowFailure);
        return;
    }

    const ProgrammeFloorReport report = programmeFloorReport (crestItem);
    if (! settingsMatch (m.crest, report, run.identity.crest))
    {
        failReportRows (i, MeasureReason::unsupported);
        return;
    }
    // The count is in doubles, not rows: 200 values make 40 rows.
    const std::uint64_t rows = report.active.count / reportColumns;
    const ReportRowArea area = reportRowArea (run);
    // A null source is accepted only when there are no rows to copy.
    if (area.rows < rows || (rows != 0 && report.active.values == nullptr))
    {
        failReportRows (i, MeasureReason::memory);
        return;
    }

    MasterRunProgress& p = run.progress;
    if (p.nextReportRow < rows)
    {
        // With 40 rows and 32 already copied, end is min (40, 48) = 40, and doubles 160 to 199 are
        // copied to the same places in the area.
        const std::uint64_t end = std::min (rows, p.nextReportRow + rowsPerStep);
        std::copy (report.active.values + p.nextReportRow * reportColumns, report.active.values + end * reportColumns,
                   area.values + p.nextReportRow * reportColumns);
        p.nextReportRow = end;
    }
    // The crest becomes known only once the last row is in place, so no reader of a known crest
    // meets a half-filled table. With no rows at all this happens on the first call.
    if (m.crest.state == CrestState::pending && p.nextReportRow >= rows)
    {
        // The record points at the area and holds no copy, so the area must stay in place for as
        // long as the record is read.
        m.crest.rows = area.values;
        m.crest.rowValues = rows * reportColumns;
        m.crest.delivered.floorRows = area.values;
        m.crest.delivered.floorDoubles = rows * reportColumns;
        m.crest.state = CrestState::known;
        m.crest.reason = MeasureReason::none;
    }
    // Rows are still missing; the cursor stays, and the next call goes on from nextReportRow.
    if (m.crest.state != CrestState::known)
        return;
    if (m.quantiles.present != 0 && p.quantilesDone < quantileCount)
        stepQuantiles (m, run, report);
    // Without quantiles the notes go out as soon as the rows are complete, otherwise after the
    // fifth column.
    if (m.quantiles.present == 0 || p.quantilesDone >= quantileCount)
        postReportRows (i);
}

void Session::postReportRows (std::uint64_t index) noexcept
{
    if (index >= masterCount || masters == nullptr)
        return;
    MasterRecord& m = masters[index];
    keepImpactReadings (m);
    ++generation;
    postNote (*this, m.id, crestMessageOf (m.crest));
    if (m.crest.state == CrestState::known && m.quantiles.present != 0)
    {
        // The five blocks are the crest losses of the four bands and of the whole signal.
        CostReadings costs;
        for (std::size_t k = 0; k < m.quantiles.blocks.size(); ++k)
            costs[static_cast<CostSlot> (k)] = impactReading (m.quantiles.blocks[k]);
        postNote (*this, m.id, crestCostMessage (costs));
        if (const std::optional<EngineMessage> bands = bandsCostMessage (costs))
            postNote (*this, m.id, *bands);
    }
    // The cursor moves here rather than in the caller, so the index passed in is expected to be
    // the cursor's own.
    ++reportRowCursor;
}

void Session::failReportRows (std::uint64_t index, MeasureReason reason) noexcept
{
    if (index >= masterCount || masters == nullptr)
        return;
    MasterRecord& m = masters[index];
    // The unavailable state also stops retries, since wantsRows turns such a record down.
    m.crest.state = CrestState::unavailable;
    m.crest.reason = reason;
    if (m.quantiles.present != 0)
        m.quantiles.fail (reason);
    keepImpactReadings (m);
    ++generation;
    postNote (*this, m.id, crestMessageOf (m.crest));
    ++reportRowCursor;
}
} // namespace vantrel::session
