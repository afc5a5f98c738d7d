/*
 * Carries a mastered engine through its delivery render and stores the crest measured there in the
 * master's record. `handOverEngine` takes the engine over, repeated calls of `renderDelivery`
 * advance it, and the end of the render, a failure or a stop settles the record and frees the
 * engine. Rows that must outlive the engine are copied into the run's buffers first. A crest still
 * lacking report rows is passed on through `reportRowsPending` and its cursor.
 */
#include "core/session/work/DeliveryCrest.h"

#include "core/analysis/steps/FloorReportMatches.h"
#include "core/session/EngineHolder.h"
#include "core/session/MasterRun.h"

#include <algorithm>
#include <optional>

namespace vantrel::session
{
namespace
{
// One call of `renderDelivery` makes one engine step with this argument, so a long render is
// spread over many calls.
constexpr std::int64_t framesPerStep = 1024;
constexpr std::uint64_t statisticsColumns = 10;
constexpr std::uint64_t reportColumns = 5;

void postCrestNote (Session& s, std::uint32_t id, const MasterCrestResult& crest) noexcept
{
    SessionEvent note;
    note.itemId = id;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, crestMessageOf (crest));
    s.postEvent (note);
}

// Ends a crest without a measured result. The quantile blocks must fail before the readings are
// kept, because the readings take their reason from the blocks.
void settleCrest (MasterRecord& record, CrestState state, MeasureReason reason) noexcept
{
    record.crest.state = state;
    record.crest.reason = reason;
    if (record.quantiles.present != 0)
        record.quantiles.fail (reason);
    keepImpactReadings (record);
}

// The holder, its id and its byte count are reset together, so a freed render leaves neither a
// cancellable id nor counted memory.
void freeRender (Session& s) noexcept
{
    s.deliveryRender.reset();
    s.deliveryRenderMasterId = 0;
    s.deliveryEngineBytes = 0;
}

// An index at or past `masterCount` means the master is gone.
bool holdsResult (const Session& s, std::uint64_t m) noexcept
{
    return m < s.masterCount && s.masters[m].hasResult != 0;
}

// A render that failed, or whose master has gone: the crest cannot be had.
void abandonRender (Session& s, std::uint64_t m) noexcept
{
    if (holdsResult (s, m))
    {
        MasterRecord& record = s.masters[m];
        settleCrest (record, CrestState::unavailable, MeasureReason::nonFinite);
        postCrestNote (s, record.id, record.crest);
    }
    freeRender (s);
}

// Copies what the render measured into the run record, which outlives the engine: the statistics
// rows and, when the engine already applied the programme floor, its rows as the report rows.
// False when the run record has no room for them.
bool keepDeliveredRows (MasterRecord& record, MasterRun& run, const DeliveryStats& stats) noexcept
{
    MasterCrestResult& crest = record.crest;
    // Cleared first, so an early return leaves no pointer into rows that the engine owns.
    crest.delivered.statisticsRows = nullptr;
    crest.delivered.floorRows = nullptr;
    // States past `known` have no rows to keep, which is not a failure.
    if (crest.state > CrestState::known)
        return true;
    const std::uint64_t values = crest.rowCount * statisticsColumns;
    // Ten values per row: 3 rows need exactly 30, and any other number is refused before the copy.
    if (stats.statisticsDoubles != values || (values != 0 && stats.statisticsRows == nullptr))
        return false;
    try
    {
        // The allocation may throw, and an exception leaving this `noexcept` function would end
        // the program.
        run.buffers.deliveredRows.assign (values, 0.0);
    }
    catch (...)
    {
        return false;
    }
    std::copy (stats.statisticsRows, stats.statisticsRows + values, run.buffers.deliveredRows.data());
    crest.delivered.statisticsRows = run.buffers.deliveredRows.data();
    if (crest.state != CrestState::known)
        return true;

    // Only a known crest arrives here; its five values per row go into the shared area, which must
    // have room for all of them.
    const ReportRowArea area = reportRowArea (run);
    const std::uint64_t floorValues = crest.rowCount * reportColumns;
    if (stats.floorRows == nullptr || stats.floorDoubles != floorValues || area.rows < crest.rowCount)
        return false;
    std::copy (stats.floorRows, stats.floorRows + floorValues, area.values);
    crest.delivered.floorRows = area.values;
    crest.rows = area.values;
    crest.rowValues = floorValues;
    // Marks all report rows as done, so none is computed again.
    run.progress.nextReportRow = crest.rowCount;
    return true;
}
} // namespace

// Lends the second half of the band energy buffer for report rows: a length of 100 gives an area
// from value 50 on with room for 10 rows of five. An empty buffer gives an empty area.
ReportRowArea reportRowArea (MasterRun& run) noexcept
{
    GrowBuffer<double>& energy = run.buffers.bandEnergy;
    const std::uint64_t half = energy.length() / 2;
    if (energy.data() == nullptr || half == 0)
        return {};
    return { energy.data() + half, half / reportColumns };
}

// `floorValues` is written only on a match; otherwise the caller's pointer keeps its value.
bool crestFloorMatches (const AnalysisItem& crest, const DeliveryStats& stats, const CrestSettings& setup,
                        const double*& floorValues) noexcept
{
    const ProgrammeFloorReport report = programmeFloorReport (crest);
    if (! floorReportMatches (stats, report, setup))
        return false;
    floorValues = report.active.values;
    return true;
}

Reading impactReading (const TraceQuantileBlock& block) noexcept
{
    // A block without a valid value becomes a missing reading that carries the block's state as
    // its reason.
    return block.valid != 0 ? Reading::of (block.value, block.count) : Reading::missing (static_cast<std::uint8_t> (block.state));
}

void keepImpactReadings (MasterRecord& record) noexcept
{
    if (record.quantiles.present == 0 || record.result.costsPresent == 0)
        return;
    // Block k goes to cost slot k, so the first slots must keep the order of the blocks.
    for (std::size_t k = 0; k < record.quantiles.blocks.size(); ++k)
        record.result.costs[static_cast<CostSlot> (k)] = impactReading (record.quantiles.blocks[k]);
}

bool settingsMatch (const MasterCrestResult& crest, const ProgrammeFloorReport& report, const CrestSettings& kept) noexcept
{
    // The row counts must agree as well: 4 crest rows need 40 block values and 20 active ones.
    return floorReportMatches (crest.delivered, report, kept) && report.blocks.count == crest.rowCount * statisticsColumns
           && report.active.count == crest.rowCount * reportColumns;
}

void keepFinishedCrest (Session& s, const MasterCrestResult& crest, bool searched) noexcept
{
    if (s.masters == nullptr || s.masterCount == 0)
        return;
    // Works on the newest record, so the finished master must already have been added.
    const std::uint64_t m = s.masterCount - 1;
    MasterRecord& record = s.masters[m];
    record.hasResult = 1;
    record.crest = crest;
    // The engine's rows go with the engine; the delivery render copies its own.
    record.crest.delivered.statisticsRows = nullptr;
    record.crest.delivered.floorRows = nullptr;
    record.quantiles = TraceQuantileBlocks {};
    record.quantiles.present = searched ? 1 : 0;
    // A known crest has nothing left to compute, so its rows and all five quantiles count as done.
    if (record.crest.state == CrestState::known && s.runs != nullptr)
    {
        s.runs[m].progress.nextReportRow = record.crest.rowCount;
        s.runs[m].progress.quantilesDone = 5;
    }
}

void Session::handOverEngine (std::uint32_t masterId, std::int32_t stepResult, bool kept) noexcept
{
    // Moved into a local first, so each early return below destroys the engine.
    std::unique_ptr<EngineHolder> holder = std::move (engineHolder);
    const std::uint64_t bytes = masterEngineBytes;
    masterEngineBytes = 0;
    // `beginDelivery` comes last in the chain, so it is called only for an engine that finished
    // mastering.
    if (holder == nullptr || stepResult != 1 || holder->engine.state != EngineState::mastered || ! holder->engine.beginDelivery (kept))
        return;

    // Only one render runs: an older one's master keeps its crest as stopped.
    stopDeliveryRender (MeasureReason::cancelled, false);
    // Has to follow the stop above, which would otherwise free the engine just handed over.
    deliveryRender = std::move (holder);
    deliveryRenderMasterId = masterId;
    const std::uint64_t pcmBytes = deliveredPcm != nullptr && deliveredFrames > 0
                                       ? static_cast<std::uint64_t> (deliveredFrames) * deliveredChannels * sizeof (float)
                                       : 0;
    // The delivered samples are taken off the engine's bytes: 100 stereo frames are 800 bytes, so
    // 1000 becomes 200. A larger sample size gives 0 and does not wrap.
    deliveryEngineBytes = bytes > pcmBytes ? bytes - pcmBytes : 0;
}

void Session::renderDelivery() noexcept
{
    if (deliveryRender == nullptr)
        return;
    const std::uint32_t id = deliveryRenderMasterId;
    const std::uint64_t m = masterIndex (id);
    if (! holdsResult (*this, m) || runs == nullptr)
    {
        abandonRender (*this, m);
        return;
    }
    MasterEngine& engine = deliveryRender->engine;
    // 0 means more steps are needed, 1 that the render is complete, and anything else that it
    // failed.
    const std::int32_t r = engine.step (framesPerStep);

    // A curve master that follows the level rules tells how far its delivery is.
    if (engine.renderSearch != nullptr && engine.renderSearch->curveRulesPresent != 0)
    {
        SessionEvent progress;
        progress.itemId = id;
        progress.kind = EventKind::progress;
        progress.status.phase = WorkPhase::deliveryRender;
        // Capped just below 1, so a full fraction appears only once the render has ended.
        progress.status.fraction = r != 0 ? 1.0 : std::min (engine.deliveryProgress(), 0.999999);
        const std::optional<double> value = r != 0 ? std::nullopt : engine.resultValue();
        progress.status.detail = value.value_or (0.0);
        progress.status.hasDetail = value.has_value() ? 1 : 0;
        progress.status.stamp = deliveryStatusStart (*this).stamp;
        postEvent (progress);
    }
    if (r == 0)
        return;
    if (r != 1)
    {
        abandonRender (*this, m);
        return;
    }

    MasterRecord& record = masters[m];
    record.crest = crestResultOf (engine.results.delivery);
    if (! keepDeliveredRows (record, runs[m], engine.results.delivery))
    {
        // The run record could not take the rows, so the crest is given up with memory as the
        // reason and its row pointer is cleared.
        record.crest.state = CrestState::unavailable;
        record.crest.reason = MeasureReason::memory;
        record.crest.rows = nullptr;
        record.crest.rowValues = 0;
    }
    record.result.readings = masterReadings (record.result.block, record.hasLanding != 0 ? record.landing.readingPasses : 0,
                                             record.result.checkPasses);
    // Safe only after the rows have been copied, since the engine's own rows go with it.
    freeRender (*this);
    // The cursor may only move back: with rows pending from master 1, a render of master 3 leaves
    // it at 1; with none pending it becomes 3.
    if (record.crest.state <= CrestState::known)
    {
        // The report rows finish the crest; a master before this one may still wait for them.
        reportRowCursor = reportRowsPending != 0 ? std::min (reportRowCursor, m) : m;
        reportRowsPending = 1;
        return;
    }
    // No report rows will follow here, so the quantiles take the crest's reason and the note goes
    // out at once.
    if (record.quantiles.present != 0)
        record.quantiles.fail (record.crest.reason);
    keepImpactReadings (record);
    ++generation;
    postCrestNote (*this, record.id, record.crest);
}

// A cancel leaves the crest as stopped, any other reason as unavailable. Without a render it does
// nothing, so callers need not check first.
void Session::stopDeliveryRender (MeasureReason reason, bool postNote) noexcept
{
    if (deliveryRender == nullptr)
        return;
    const std::uint64_t m = masterIndex (deliveryRenderMasterId);
    if (holdsResult (*this, m))
    {
        MasterRecord& record = masters[m];
        settleCrest (record, reason == MeasureReason::cancelled ? CrestState::stopped : CrestState::unavailable, reason);
        if (postNote)
            postCrestNote (*this, record.id, record.crest);
    }
    freeRender (*this);
}
} // namespace vantrel::session
