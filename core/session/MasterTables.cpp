/*
 * Makes the tables a caller can ask for about a finished master, in two calls that leave the
 * session unchanged. planMasterTable finds the master, checks the request and prices the memory;
 * fillMasterTable then checks the budget and writes the values. Planning and filling work out
 * their spans with the same helpers, so they agree on the row count as long as the master list and
 * its runs stay as they were between the calls. Loudness spans are in source frames, trace and
 * level spans in run frames. When a span holds more than the points asked for, loudness blocks are
 * picked and level steps are merged.
 */
#include "core/session/MasterTables.h"

#include "core/measure/EnvelopeIndex.h"
#include "core/session/Session.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
// A row's reason is one of the row's numbers.
constexpr double rowEarly = static_cast<double> (MeasureReason::tooShort);
constexpr double rowNotFinite = static_cast<double> (MeasureReason::nonFinite);
constexpr double rowNoSignal = static_cast<double> (MeasureReason::noSignal);
// Loudness at or below this is no signal (the gate's absolute floor lies above it).
constexpr double loudnessFloor = -120.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Has to match the seven values levelRows inserts per row: first frame, end frame, channel,
// lowest, highest, root mean square and the count of finite samples.
constexpr std::uint32_t levelColumns = 7;

/** The master with the request's id and its index, or null. */
const MasterRecord* findMaster (const Session& s, std::int32_t id, std::uint64_t& index) noexcept
{
    // Id 0 is what a fresh record holds, so it names no master and is turned away before the
    // search.
    if (s.masters == nullptr || id == 0)
        return nullptr;
    // Taking the smaller number keeps the scan within the list's capacity. The signed request id
    // is compared as unsigned, so -1 would match id 4294967295.
    const std::uint64_t count = std::min (s.masterCount, s.masterCapacity);
    for (std::uint64_t i = 0; i < count; ++i)
        if (s.masters[i].id == static_cast<std::uint32_t> (id))
        {
            // The index is written only on a match. It also selects the run record, because the
            // runs lie parallel to the masters.
            index = i;
            return &s.masters[i];
        }
    return nullptr;
}

/** The trace a trace kind reads: the limiter's and the peak cut's of the record, the glue's and
    the saturation's of the run. */
const TraceHeader* traceOf (AnalysisTableKind kind, const MasterRecord& m, const MasterRun* run) noexcept
{
    // A null answer means there is no run to read from or the kind is not a trace. A header that
    // is returned may still be empty, which planRows checks.
    switch (kind)
    {
        case AnalysisTableKind::limiter: return &m.traces.limiter;
        case AnalysisTableKind::cutPeaks: return &m.traces.peakCut;
        case AnalysisTableKind::glue: return run != nullptr ? &run->traces.glue : nullptr;
        case AnalysisTableKind::saturation: return run != nullptr ? &run->traces.saturation : nullptr;
        default: return nullptr;
    }
}

bool isTraceKind (AnalysisTableKind k) noexcept
{
    return k == AnalysisTableKind::limiter || k == AnalysisTableKind::cutPeaks || k == AnalysisTableKind::glue
        || k == AnalysisTableKind::saturation;
}

/** A loudness series of the run with the block length and rate pair that place its values. */
struct Series
{
    const double* values = nullptr;
    std::uint64_t blocks = 0;
    std::uint64_t blockFrames = 0;
    std::uint32_t sourceRate = 0;
    std::uint32_t runRate = 0;
    std::uint64_t firstUsable = 0;   ///< the block whose window is the first one filled

    // To be asked before position, which divides by the run rate. A missing run leaves the values
    // null and so fails here too.
    bool usable() const noexcept { return values != nullptr && blocks != 0 && blockFrames != 0 && sourceRate != 0 && runRate != 0; }

    /** Where block k ends, in source frames, rounded. */
    std::uint64_t position (std::uint64_t k) const noexcept
    {
        // Block k ends after k + 1 blocks. With 4800 frames per block, a run at 48000 Hz and a
        // source at 44100 Hz, block 0 ends at source frame 4410 and block 1 at 8820.
        const double runFrames = static_cast<double> (k + 1) * static_cast<double> (blockFrames);
        return static_cast<std::uint64_t> (std::llround (runFrames * sourceRate / runRate));
    }
};

Series seriesOf (const MasterRecord& m, const MasterRun* run, bool momentary) noexcept
{
    Series s;
    if (run == nullptr)
        return s;
    s.values = momentary ? run->traces.momentary : run->traces.shortTerm;
    s.blocks = run->traces.blockCount;
    s.blockFrames = run->traces.blockFrames;
    s.sourceRate = m.traces.sourceRate;
    s.runRate = m.traces.runRate;
    // The momentary window is four blocks long, the short-term window thirty.
    s.firstUsable = momentary ? 3 : 29;
    return s;
}

/** The blocks whose end positions lie in [start, end]: [first, past). */
void blocksInSpan (const Series& s, std::uint64_t start, std::uint64_t end, std::uint64_t& first, std::uint64_t& past) noexcept
{
    // Both edges count. With blocks ending at 4410, 8820 and 13230, the span 4410 to 8820 gives
    // first 0 and past 2, and a block that ends on the shared edge of two adjoining spans belongs
    // to both. If no block ends inside, first equals past.
    first = 0;
    while (first < s.blocks && s.position (first) < start)
        ++first;
    past = first;
    while (past < s.blocks && s.position (past) <= end)
        ++past;
}

/** The level-row steps overlapping [start, end): from the first that ends after start to the
    first that starts at or after end. */
void stepsInSpan (const MasterTraces& t, std::uint64_t start, std::uint64_t end, std::uint64_t& first, std::uint64_t& past) noexcept
{
    // Divides by the channel count, so levelRowsPresent must have held. planRows makes sure of
    // that before a level table is planned as ready.
    const std::uint64_t steps = t.levelRowCount / t.levelChannels;
    // The rows of a step lie side by side, one per channel, and the first channel's row gives the
    // frames for the whole step.
    auto rowOf = [&t] (std::uint64_t k) -> const TraceRow& { return t.levelRows[k * t.levelChannels]; };
    first = 0;
    // Negative frames are raised to 0 before the cast, which would otherwise turn them into huge
    // positions. With steps 0 to 100, 100 to 200 and 200 to 300, the span 100 to 200 selects just
    // the middle one.
    while (first < steps && static_cast<std::uint64_t> (std::max<std::int64_t> (0, rowOf (first).endFrame)) <= start)
        ++first;
    past = first;
    while (past < steps && static_cast<std::uint64_t> (std::max<std::int64_t> (0, rowOf (past).firstFrame)) < end)
        ++past;
}

bool levelRowsPresent (const MasterTraces& t) noexcept
{
    // The rows must make whole steps: seven rows of two channels count as absent, since the last
    // step would lack a channel.
    return t.levelRows != nullptr && t.levelChannels != 0 && t.levelRowCount != 0 && t.levelRowCount % t.levelChannels == 0;
}

/** The first of `length` items that point p of n begins with, spread evenly. */
std::uint64_t spread (std::uint64_t p, std::uint64_t n, std::uint64_t length) noexcept
{
    // Equals p * length / n rounded down, but split so that the full product p * length is not
    // formed and cannot overflow. Ten items over four points start at 0, 2, 5 and 7, and p = 4
    // gives the end, 10. n must not be 0.
    return p * (length / n) + p * (length % n) / n;
}

/** Rows and the status of a master table before the rows are made. */
struct MasterRows
{
    std::uint8_t status = tableStatus::ready;
    std::uint64_t rows = 0;
    std::uint64_t total = 0;
};

MasterRows planRows (const AnalysisTableRequest& r, const MasterRecord& m, const MasterRun* run) noexcept
{
    // Counts rows without making them. In each branch the order of the tests decides the answer:
    // missing data is reported before a span out of bounds, and that before an empty one.
    MasterRows out;
    const AnalysisTableKind kind = r.kind;
    if (kind == AnalysisTableKind::momentaryLoudness || kind == AnalysisTableKind::shortTermLoudness)
    {
        const Series s = seriesOf (m, run, kind == AnalysisTableKind::momentaryLoudness);
        if (! s.usable())
            out.status = tableStatus::notAvailable;
        else if (r.end < r.start || r.end > m.traces.sourceFrames)
            out.status = tableStatus::outOfBounds;
        else if (r.start == r.end)
            out.status = tableStatus::emptySpan;
        else
        {
            std::uint64_t first = 0, past = 0;
            blocksInSpan (s, r.start, r.end, first, past);
            out.total = past - first;
            // A request for zero points gives zero rows and so ends as an empty span, even when
            // blocks lie inside it.
            out.rows = std::min<std::uint64_t> (r.points, out.total);
            if (out.rows == 0)
                out.status = tableStatus::emptySpan;
        }
        return out;
    }
    if (isTraceKind (kind))
    {
        const TraceHeader* h = traceOf (kind, m, run);
        if (h == nullptr || h->present == 0 || h->rows == nullptr)
            out.status = tableStatus::notAvailable;
        else if (r.end < r.start || r.start < h->firstFrame || r.end > h->frameCount)
            out.status = tableStatus::outOfBounds;
        else if (r.start == r.end)
            out.status = tableStatus::emptySpan;
        else if (h->rowCount == 0 || h->rowsCopied != h->rowCount || h->means == 0)
            out.status = tableStatus::notYet;
        else
        {
            // Reached only when the header's rows have been copied in full. Until then the answer
            // is notYet, so a half-filled trace is not shown.
            const RowRange range = segmentIndex (*h, r.start, r.end);
            out.total = range.end - range.first;
            out.rows = std::min<std::uint64_t> (r.points, out.total);
            if (out.rows == 0)
                out.status = tableStatus::emptySpan;
        }
        return out;
    }
    // The level rows and, for kind 10, their statistics, one per step.
    const MasterTraces& t = m.traces;
    const bool stats = kind == AnalysisTableKind::masterLevels;
    // The statistics must number exactly one per step, because levelStatRows uses the step number
    // as the index into them.
    if (! levelRowsPresent (t)
        || (stats && (run == nullptr || run->traces.levelStats == nullptr || run->traces.levelStatCount != t.levelRowCount / t.levelChannels)))
        out.status = tableStatus::notAvailable;
    else if (r.end < r.start || r.end > t.runFrames)
        out.status = tableStatus::outOfBounds;
    else if (r.start == r.end)
        out.status = tableStatus::emptySpan;
    else
    {
        std::uint64_t first = 0, past = 0;
        stepsInSpan (t, r.start, r.end, first, past);
        out.total = past - first;
        const std::uint64_t points = std::min<std::uint64_t> (r.points, out.total);
        // Points are steps or groups of steps, and each makes several rows. For 200 points of a
        // stereo master that is 400 level rows, or 800 statistics rows, which are four per point
        // whatever the channel count.
        out.rows = points * (stats ? 4 : t.levelChannels);
        if (points == 0)
            out.status = tableStatus::emptySpan;
    }
    return out;
}

void loudnessRows (AnalysisTable& t, const Series& s) noexcept
{
    std::uint64_t first = 0, past = 0;
    blocksInSpan (s, t.request.start, t.request.end, first, past);
    const std::uint64_t inSpan = past - first;
    const std::uint64_t n = std::min<std::uint64_t> (t.request.points, inSpan);
    // Three values per row: the block's end in source frames, its loudness and a status, which is
    // 0 or a reason number.
    t.values.reserve (n * 3);
    for (std::uint64_t i = 0; i < n; ++i)
    {
        // Picks blocks evenly with the first and the last included: 4 points over 10 blocks take
        // blocks 0, 3, 6 and 9. Blocks between them are skipped, not averaged. A single point
        // takes the first block, which also avoids dividing by zero.
        const std::uint64_t k = first + (n == 1 ? 0 : i * (inSpan - 1) / (n - 1));
        double value = s.values[k];
        double status = 0.0;
        // The first blocks have no full window behind them yet.
        if (k < s.firstUsable)
        {
            // Whatever the run stored for such a block is replaced, so a loudness from a partly
            // filled window does not reach the table.
            value = nan;
            status = rowEarly;
        }
        else if (std::isnan (value))
            status = rowNotFinite;
        else if (value <= loudnessFloor)
        {
            // Loudness at the floor or below is shown as minus infinity. NaN has to be tested
            // before this, since a comparison with NaN is false and would leave its status at 0.
            value = -std::numeric_limits<double>::infinity();
            status = rowNoSignal;
        }
        t.values.insert (t.values.end(), { static_cast<double> (s.position (k)), value, status });
    }
    t.total = inSpan;
    t.rows = n;
    // Complete means that no block of the span was skipped. Rows marked too short, not finite or
    // without signal do not clear it.
    t.complete = n == inSpan ? 1 : 0;
}

void traceRows (AnalysisTable& t, const TraceHeader& h, std::uint64_t planned) noexcept
{
    // The vector needs its full size here, not just reserved room, because the call below writes
    // through the raw pointer.
    t.values.assign (planned * 7, 0.0);
    const std::uint64_t written = reductionTraceColumns (h, t.request.start, t.request.end, static_cast<std::uint32_t> (planned),
                                                         t.values.data(), t.values.size());
    // The plan counted the rows from the same header: another count is a broken state.
    if (written != planned)
        tuningTrap();
    const RowRange range = segmentIndex (h, t.request.start, t.request.end);
    t.total = range.end - range.first;
    t.rows = written;
    // Complete when the span's trace rows were not thinned out to fit the requested points.
    t.complete = written == t.total ? 1 : 0;
}

/** Kind 9: per point and channel, the point's steps merged into one row. */
void levelRows (AnalysisTable& t, const MasterTraces& m) noexcept
{
    std::uint64_t first = 0, past = 0;
    stepsInSpan (m, t.request.start, t.request.end, first, past);
    const std::uint64_t steps = past - first;
    const std::uint64_t n = std::min<std::uint64_t> (t.request.points, steps);
    const std::uint32_t channels = m.levelChannels;
    t.values.reserve (n * channels * levelColumns);
    // Starts false when steps have to be merged, and is cleared later by a row without finite
    // samples.
    bool complete = n == steps;
    for (std::uint64_t p = 0; p < n; ++p)
    {
        const std::uint64_t a = first + spread (p, n, steps);
        // The end of one point is the start of the next, so no step is lost or counted twice. As n
        // is at most the step count, b lies above a and b - 1 below is a valid step.
        const std::uint64_t b = first + spread (p + 1, n, steps);
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            const TraceRow& head = m.levelRows[a * channels + c];
            const TraceRow& tail = m.levelRows[(b - 1) * channels + c];
            double lowest = std::numeric_limits<double>::infinity();
            double highest = -std::numeric_limits<double>::infinity();
            double energy = 0.0;
            std::uint64_t samples = 0;
            for (std::uint64_t k = a; k < b; ++k)
            {
                const TraceRow& row = m.levelRows[k * channels + c];
                // A step without finite samples is left out, so its stored figures do not enter
                // the merge.
                if (row.finiteCount == 0)
                    continue;
                lowest = std::min (lowest, row.minimum);
                highest = std::max (highest, row.maximum);
                // The stored level is squared and weighted by its sample count to get the energy
                // back. Steps of 0.5 over 100 samples and 0.1 over 300 give 25 + 3 = 28, and the
                // square root of 28 / 400 is about 0.26, where a plain average would give 0.3.
                energy += row.squares * row.squares * static_cast<double> (row.finiteCount);
                samples += row.finiteCount;
            }
            // With no finite sample the lowest and highest are still infinite and the mean would
            // divide by zero, so NaN is written instead. The row stays in place with its frames,
            // channel and a count of 0.
            const bool any = samples != 0;
            complete = complete && any;
            t.values.insert (t.values.end(), { static_cast<double> (head.firstFrame), static_cast<double> (tail.endFrame),
                                               static_cast<double> (head.channel), any ? lowest : nan, any ? highest : nan,
                                               any ? std::sqrt (energy / static_cast<double> (samples)) : nan,
                                               static_cast<double> (samples) });
        }
    }
    t.total = steps * channels;
    t.rows = n * channels;
    t.complete = complete ? 1 : 0;
}

/** Kind 10: per point the statistics of its steps merged, as four span rows. */
void levelStatRows (AnalysisTable& t, const MasterTraces& m, const MasterRunTraces& run) noexcept
{
    std::uint64_t first = 0, past = 0;
    stepsInSpan (m, t.request.start, t.request.end, first, past);
    const std::uint64_t steps = past - first;
    const std::uint64_t n = std::min<std::uint64_t> (t.request.points, steps);
    const std::uint32_t channels = m.levelChannels;
    t.values.reserve (n * 4 * spanRowColumns);
    bool complete = n == steps;
    for (std::uint64_t p = 0; p < n; ++p)
    {
        const std::uint64_t a = first + spread (p, n, steps);
        const std::uint64_t b = first + spread (p + 1, n, steps);
        EnvelopeNode merged;
        for (std::uint64_t k = a; k < b; ++k)
            mergeEnvelopeNodes (merged, run.levelStats[k]);
        // The merged span runs from the first step's start to the last step's end in run frames,
        // with negative frames raised to 0 before the cast.
        const auto from = static_cast<std::uint64_t> (std::max<std::int64_t> (0, m.levelRows[a * channels].firstFrame));
        const auto to = static_cast<std::uint64_t> (std::max<std::int64_t> (0, m.levelRows[(b - 1) * channels].endFrame));
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            // The four signals are left, right, mid and side. Unless there are two channels, left
            // and mid alone count as present, but four rows are still written, so the row count
            // stays 4 per point.
            const bool present = channels == 2 || c == 0 || c == 2;
            const auto row = summariseSpan (merged.signals[c], from, to, c, present);
            t.values.insert (t.values.end(), row.begin(), row.end());
            // A present signal must have counted as many samples as the span has frames: 4799
            // counted over 4800 frames makes the table incomplete. Absent signals are not held
            // against it.
            complete = complete && (! present || merged.signals[c].count == to - from);
        }
    }
    t.total = 4 * steps;
    t.rows = 4 * n;
    t.complete = complete ? 1 : 0;
}

/** The table's rate: the source's for the loudness series, whose frames are the source's, the
    run's for the traces and level rows. */
std::int32_t rateOf (AnalysisTableKind kind, const MasterTraces& t) noexcept
{
    const bool source = kind == AnalysisTableKind::momentaryLoudness || kind == AnalysisTableKind::shortTermLoudness;
    // Capped at the largest 32-bit signed value, so the cast cannot turn a large rate negative.
    return static_cast<std::int32_t> (std::min<std::uint32_t> (source ? t.sourceRate : t.runRate, 0x7FFFFFFF));
}
} // namespace

TablePlan planMasterTable (const Session& s, const AnalysisTableRequest& r) noexcept
{
    TablePlan plan;
    std::uint64_t index = 0;
    const MasterRecord* m = findMaster (s, r.master, index);
    if (m == nullptr)
    {
        plan.status = tableStatus::notAvailable;
        return plan;
    }
    // A master made from another source than the one the request names is not served, even though
    // its id matches.
    if (m->request.sourceKey != r.key)
    {
        plan.status = tableStatus::keyMismatch;
        return plan;
    }
    if (r.kind == AnalysisTableKind::masterRecord)
    {
        const MasterTraces& t = m->traces;
        // Lists that are absent count as zero, so a record without traces still gets a price.
        const std::uint64_t segments = (t.limiter.rows != nullptr ? t.limiter.rowsCopied : 0) + (t.peakCut.rows != nullptr ? t.peakCut.rowsCopied : 0);
        const std::uint64_t levels = t.levelRows != nullptr ? t.levelRowCount : 0;
        const std::uint64_t curves = t.eqCurves != nullptr ? 2 * std::uint64_t { t.eqPointCount } : 0;
        // The kept size is based on the largest of the three lists, not on their sum.
        const std::uint64_t largest = std::max ({ segments * sizeof (CopiedTracePoint), levels * sizeof (TraceRow),
                                                  curves * sizeof (CurvePoint) });
        plan.peakBytes = masterReportBytes (*m);
        plan.keptBytes = largest + sizeof (MasterRecord) + sizeof (SessionReport) + 128;
        plan.valueBytes = curves * sizeof (CurvePoint);
        return plan;
    }
    const MasterRows rows = planRows (r, *m, s.masterRun (index));
    plan.status = rows.status;
    if (plan.status != tableStatus::ready)
        return plan;
    // Each value is an 8-byte double, and the peak allows for twice that. 100 loudness rows of
    // three columns make 300 values: 2400 bytes of values, 2528 kept and 5056 at the peak.
    const std::uint64_t values = rows.rows * tableColumns (r.kind);
    plan.peakBytes = 16 * values + 256;
    plan.keptBytes = 8 * values + 128;
    plan.valueBytes = 8 * values;
    return plan;
}

void fillMasterTable (const Session& s, const TablePlan& plan, AnalysisTable& t) noexcept
{
    // The plan must come from planMasterTable for this same request, with the master list
    // unchanged since. A ready status is taken as proof that the master, and the run and trace its
    // kind needs, are there.
    const AnalysisTableRequest& r = t.request;
    // The id is cast to 32 unsigned bits first, so a negative request id is not sign-extended to
    // 64 bits.
    t.id = static_cast<std::uint64_t> (static_cast<std::uint32_t> (r.master));
    t.status = plan.status;
    std::uint64_t index = 0;
    const MasterRecord* m = findMaster (s, r.master, index);
    if (t.status != tableStatus::ready)
    {
        // A glue or saturation trace is absent because the run did not trace that stage.
        const bool stageTrace = r.kind == AnalysisTableKind::glue || r.kind == AnalysisTableKind::saturation;
        // The no-signal reason needs the master to exist and the source key to match. A glue table
        // for an unknown master gets the unsupported reason instead.
        t.reason = stageTrace && t.status == tableStatus::notAvailable && m != nullptr && m->request.sourceKey == r.key
                       ? MeasureReason::noSignal
                       : MeasureReason::unsupported;
        return;
    }
    RequestVerdict budget;
    budget.extraMemory = plan.keptBytes;
    budget.work = plan.peakBytes;
    // Asked before any values are made, so a table over the budget ends here without rows. A low
    // byte other than 0 counts as a refusal.
    if ((s.checkMemoryBudget (budget).status & 0xFF) != 0)
    {
        t.status = tableStatus::overBudget;
        t.reason = MeasureReason::memory;
        return;
    }
    const MasterRun* run = s.masterRun (index);
    t.reason = MeasureReason::none;
    t.rate = rateOf (r.kind, m->traces);
    switch (r.kind)
    {
        case AnalysisTableKind::masterRecord:
            t.holdMaster (*m);
            t.complete = 1;
            break;
        case AnalysisTableKind::momentaryLoudness:
        case AnalysisTableKind::shortTermLoudness:
            loudnessRows (t, seriesOf (*m, run, r.kind == AnalysisTableKind::momentaryLoudness));
            break;
        case AnalysisTableKind::masterLevelRows: levelRows (t, m->traces); break;
        case AnalysisTableKind::masterLevels: levelStatRows (t, m->traces, run->traces); break;
        default:
        {
            const TraceHeader& h = *traceOf (r.kind, *m, run);
            // Repeats the count planRows made for a trace. traceRows compares it with the number
            // of rows actually written and traps when they differ.
            traceRows (t, h, std::min<std::uint64_t> (r.points, segmentIndex (h, r.start, r.end).end - segmentIndex (h, r.start, r.end).first));
            break;
        }
    }
}
} // namespace vantrel::session
