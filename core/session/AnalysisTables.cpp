/*
 * Answers table requests from a session's analysis items, level trace and dither decision.
 * planAnalysisTable checks a request and estimates its memory without making rows;
 * sourceAnalysisTables takes that plan first, then consults the item's state, the cache and the
 * memory budget, lets one row builder fill the table and stores a copy. A builder that finds its
 * array missing or misshapen says so in the table's status, and that table is not stored. Cached
 * tables are matched by request and by a hash of the item's progress. Master tables branch off to
 * their own functions before the cache.
 */
#include "core/session/AnalysisTables.h"

#include "core/analysis/ObservationStore.h"

#include "core/chain/TargetParams.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/MasterTables.h"
#include "core/tuning/TuningTrap.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/session/Session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

namespace vantrel::session
{
namespace
{
// The 64-bit FNV prime; itemHash multiplies by it between fields, so the position of a field
// counts as well as its value.
constexpr std::uint64_t fnvPrime = 0x100000001b3ull;
// A row's third value is its point's reason, a number among the row's numbers.
constexpr double reasonUnsupportedRow = static_cast<double> (MeasureReason::unsupported);
constexpr double reasonNotFinite = static_cast<double> (MeasureReason::nonFinite);
constexpr double reasonNoSignal = static_cast<double> (MeasureReason::noSignal);
// Loudness at or below this is no signal (the gate's absolute floor lies above it).
constexpr double loudnessFloor = -120.0;

/** The source's rate as the rows give it; 0 outside what a row's rate can hold. */
std::uint32_t tableRate (const Session& s) noexcept
{
    // The upper bound is 2^31, so the result also fits the signed 32-bit rate of a table. A NaN
    // rate fails the comparison and gives 0; a fraction is cut off, 44100.5 giving 44100.
    return s.sampleRate > 0.0 && s.sampleRate < 2147483648.0 ? static_cast<std::uint32_t> (s.sampleRate) : 0;
}

bool sameRequest (const AnalysisTableRequest& a, const AnalysisTableRequest& b) noexcept
{
    // The numbers are compared exactly, without a tolerance: a crossover or range that differs in
    // its last bit is another request and gets a table of its own.
    return a.kind == b.kind && a.key == b.key && a.master == b.master && a.start == b.start && a.end == b.end
        && a.points == b.points && a.crossover == b.crossover && a.lowest == b.lowest && a.highest == b.highest
        && a.selector == b.selector;
}

/** The identity of an item's result: a table made from it is valid while this stays the same. */
std::uint64_t itemHash (const AnalysisItem& item) noexcept
{
    // Frames, kept rows, state and reason go in beside the key, so an item that moved on under the
    // same key stops matching its older tables. The products wrap modulo 2^64, as unsigned
    // arithmetic allows.
    std::uint64_t h = ((item.key ^ item.frames) * fnvPrime ^ item.rowsKept) * fnvPrime;
    h = (h ^ static_cast<std::uint8_t> (item.state)) * fnvPrime;
    h = (h ^ static_cast<std::uint8_t> (item.reason)) * fnvPrime;
    return (h ^ item.complete) * fnvPrime;
}

std::uint8_t statusOfItem (ItemState state) noexcept
{
    switch (state)
    {
        case ItemState::done: return tableStatus::ready;
        case ItemState::pending: return tableStatus::notYet;
        case ItemState::notRun: return tableStatus::notAvailable;
        // Of the four item states only `stopped` has no case of its own and lands here.
        default: return tableStatus::analysisStopped;
    }
}

/** The loudness series in the span: value r was measured once r + 1 steps of `axis[0]` frames were fed. */
void loudnessRows (AnalysisTable& t, const AnalysisItem& item, bool momentary) noexcept
{
    const ObservationArray* values = findArray (item, momentary ? "momentary" : "shortTerm");
    const ObservationArray* reasons = findArray (item, momentary ? "momentaryReasons" : "shortTermReasons");
    // `axis[0]` is the hop the lines below divide by, so 0 is refused together with the missing
    // arrays.
    if (values == nullptr || reasons == nullptr || values->axis[0] == 0 || values->values == nullptr || reasons->values == nullptr)
    {
        t.status = tableStatus::notAvailable;
        t.reason = MeasureReason::unsupported;
        return;
    }
    const std::uint64_t hop = values->axis[0];
    // The smallest of the four counts bounds r in both arrays, so a value is not read without its
    // reason.
    const std::uint64_t held = std::min ({ values->rows, values->count, reasons->rows, reasons->count });
    // The first r whose position (r + 1) x hop is at or past start. With a hop of 4800, start
    // 10000 gives 3 - 1 = 2, at frame 14400; end 24000 gives past = 5, so the last row is r = 4,
    // exactly at 24000. The test for start <= hop keeps a start of 0 from wrapping below zero.
    const std::uint64_t first = t.request.start <= hop ? 0 : (t.request.start + hop - 1) / hop - 1;
    const std::uint64_t past = std::min (held, t.request.end / hop);
    // A span between two measurements can put `past` at or before `first`; the test keeps the
    // unsigned difference from wrapping.
    const std::uint64_t inSpan = past > first ? past - first : 0;
    const std::uint64_t n = std::min<std::uint64_t> (t.request.points, inSpan);
    t.values.reserve (n * 3);
    for (std::uint64_t i = 0; i < n; ++i)
    {
        // Rows are picked, not averaged, and evenly spread with both ends kept: 10 values for 4
        // points give offsets 0, 3, 6 and 9. A single point takes the first value, which also
        // avoids dividing by n - 1 = 0.
        const std::uint64_t r = first + (n == 1 ? 0 : i * (inSpan - 1) / (n - 1));
        double value = values->values[r];
        double reason = reasons->values[r];
        // Below the floor a reading is silence, not a level: it plots as -inf and says so.
        if (value <= loudnessFloor)
        {
            value = -std::numeric_limits<double>::infinity();
            reason = reasonNoSignal;
        }
        t.values.insert (t.values.end(), { static_cast<double> ((r + 1) * hop), value, reason });
    }
    t.total = inSpan;
    t.rows = n;
    // A thinned table is not complete, even when the series behind it is.
    t.complete = values->complete != 0 && n == inSpan ? 1 : 0;
}

/** The clip runs that overlap the span, the first `points` of them copied whole. */
void clipRows (AnalysisTable& t, const AnalysisItem& item) noexcept
{
    const ObservationArray* clips = findArray (item, "clips");
    if (clips == nullptr || clips->columns != 6 || (clips->rows != 0 && clips->values == nullptr))
    {
        t.status = tableStatus::notAvailable;
        t.reason = MeasureReason::unsupported;
        return;
    }
    // Each run is six numbers; the division drops a last row that is only partly there.
    const std::uint64_t held = std::min (clips->rows, clips->count / 6);
    std::uint64_t total = 0;
    for (std::uint64_t r = 0; r < held; ++r)
    {
        const double* run = clips->values + 6 * r;
        const double start = run[0];
        // The run covers run[0] up to, but not including, run[0] + run[1]. For a span from 1000, a
        // run at 900 of length 100 only touches it and is left out, while length 101 overlaps. The
        // test is negated so that a NaN start or length is skipped too.
        if (! (start < static_cast<double> (t.request.end) && start + run[1] > static_cast<double> (t.request.start)))
            continue;
        if (total < t.request.points)
            t.values.insert (t.values.end(), run, run + 6);
        // Counting goes on past the row limit, so `total` tells how many runs overlap even when
        // fewer were copied.
        ++total;
    }
    t.total = total;
    t.rows = t.values.size() / 6;
    t.complete = clips->complete != 0 && t.rows == total ? 1 : 0;
}

/** The stereo columns that overlap the span; column j covers the whole parts of j x frames / columns
    up to those of (j + 1) x frames / columns. */
void stereoRows (AnalysisTable& t, const AnalysisItem& item, std::uint64_t frames) noexcept
{
    const ObservationArray* columns = findArray (item, "columns");
    if (columns == nullptr || columns->columns != 3 || (columns->rows != 0 && columns->values == nullptr))
    {
        t.status = tableStatus::notAvailable;
        t.reason = MeasureReason::unsupported;
        return;
    }
    using Wide = unsigned __int128;
    const std::uint64_t held = std::min (columns->rows, columns->count / 3);
    // The product is taken in 128 bits, since j x frames can pass 64. With no columns there are no
    // rows to make, so the division by `held` is not reached at 0.
    auto edge = [&] (std::uint64_t j) { return static_cast<std::uint64_t> (Wide (j) * frames / held); };
    std::uint64_t first = 0;
    std::uint64_t past = 0;
    if (held != 0 && frames != 0)
    {
        // Column j ends after start once (j + 1) x frames reaches (start + 1) x columns, and starts
        // before end while j x frames stays below end x columns.
        const Wide f = frames;
        // Both divisions round up. With 1000 frames in 3 columns the edges are 0, 333, 666 and
        // 1000: start 333 gives (1002 + 999) / 1000 = 2, so first = 1, whereas start 332 gives
        // first = 0. End 666 gives past = 2, leaving column 2 out; end 667 gives 3.
        const Wide endsAfter = (Wide (t.request.start + 1) * held + f - 1) / f;
        first = static_cast<std::uint64_t> (std::min<Wide> (held, endsAfter == 0 ? 0 : endsAfter - 1));
        past = static_cast<std::uint64_t> (std::min<Wide> (held, (Wide (t.request.end) * held + f - 1) / f));
    }
    const std::uint64_t total = past > first ? past - first : 0;
    const std::uint64_t n = std::min<std::uint64_t> (t.request.points, total);
    t.values.reserve (n * 6);
    for (std::uint64_t i = 0; i < n; ++i)
    {
        // One point takes the middle column, offset 4 of 9; more points are spread evenly from the
        // first column to the last.
        const std::uint64_t j = first + (n == 1 ? (total - 1) / 2 : i * (total - 1) / (n - 1));
        const double* c = columns->values + 3 * j;
        // The finite test comes first: a NaN fails `<= 0` as well and would otherwise be passed on
        // with status 0, the mark of a good row.
        const double status = ! std::isfinite (c[2]) ? reasonNotFinite : (c[2] <= 0.0 ? reasonNoSignal : 0.0);
        t.values.insert (t.values.end(), { static_cast<double> (edge (j)), static_cast<double> (edge (j + 1)), c[0], c[1], c[2], status });
    }
    t.total = total;
    t.rows = n;
    t.complete = columns->complete != 0 && n == total ? 1 : 0;
}

/** The item a source table of kinds 0..6 reads: kinds 1 and 2 follow the request's crossover. */
AnalysisKind itemOfRequest (const AnalysisTableRequest& r) noexcept
{
    const bool lowEnd = r.kind == AnalysisTableKind::lowEndLevels || r.kind == AnalysisTableKind::lowEndSideShare;
    // Only a crossover of exactly 150 selects the other item; every other request takes the kind's
    // usual one.
    return lowEnd && r.crossover == 150.0 ? AnalysisKind::lowEnd150 : tableItemKind (r.kind);
}

/** Kinds 1 and 2: the note bands interpolated linearly at `points` frequencies from lowest to highest. */
void lowEndRows (AnalysisTable& t, const AnalysisItem& item, bool sideShare, bool mono) noexcept
{
    constexpr std::uint32_t bandColumns = 16;
    constexpr std::uint32_t hzColumn = 1, midColumn = 4, sideColumn = 5, energyColumn = 6, densityColumn = 7;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const ObservationArray* bands = findArray (item, "bands");
    if (bands == nullptr || bands->columns != bandColumns || (bands->rows != 0 && bands->values == nullptr))
    {
        t.status = tableStatus::notAvailable;
        t.reason = MeasureReason::unsupported;
        return;
    }
    const std::uint64_t held = std::min (bands->rows, bands->count / bandColumns);
    const double* rows = bands->values;
    auto at = [&] (std::uint64_t b, std::uint32_t column) { return rows[b * bandColumns + column]; };
    const std::uint32_t n = t.request.points;
    // The selector matters for the level table only; the side share is worked out from the mid and
    // side columns whatever it says.
    const std::uint32_t valueColumn = t.request.selector == 1 ? energyColumn : densityColumn;
    t.values.reserve (static_cast<std::size_t> (n) * 3);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const double v = n == 1 ? t.request.lowest
                                : t.request.lowest + (t.request.highest - t.request.lowest) * static_cast<double> (i) / static_cast<double> (n - 1);
        // The first pair of neighbours that encloses v; the last band alone only at its own frequency.
        std::uint64_t b = held;
        double fraction = 0.0;
        // Written as k + 1 < held because held - 1 would wrap when there are no bands. A frequency
        // that lies on a band between two pairs goes to the lower pair, with fraction 1.
        for (std::uint64_t k = 0; k + 1 < held; ++k)
            if (at (k, hzColumn) <= v && v <= at (k + 1, hzColumn))
            {
                // For bands at 100 and 110 Hz, v = 104 gives fraction 0.4, so column values 2 and
                // 4 interpolate to 2.8. Two bands at one frequency have span 0 and keep fraction 0
                // instead of dividing by it.
                const double span = at (k + 1, hzColumn) - at (k, hzColumn);
                b = k;
                fraction = span > 0.0 ? (v - at (k, hzColumn)) / span : 0.0;
                break;
            }
        if (b == held && held != 0 && at (held - 1, hzColumn) == v)
            b = held - 1;
        // `b` still at `held` means no band encloses v. Such a point, like a mono side share,
        // keeps its row with a NaN value, so the table has exactly one row per requested point.
        if (b == held || (sideShare && mono))
        {
            t.values.insert (t.values.end(), { v, nan, reasonUnsupportedRow });
            continue;
        }
        // The last band standing alone is its own neighbour, which keeps the index in range.
        const std::uint64_t next = std::min (b + 1, held - 1);
        auto lerp = [&] (std::uint32_t column) { return at (b, column) + (at (next, column) - at (b, column)) * fraction; };
        const double side = lerp (sideColumn);
        const double total = lerp (midColumn) + side;
        // The share is the ratio of interpolated energies, not an interpolation of two shares.
        // Halfway between mid 3, side 1 and mid 1, side 1 it is 1 / 3, where averaging the shares
        // 0.25 and 0.5 would give 0.375.
        const double value = sideShare ? side / total : lerp (valueColumn);
        // A total of 0, below 0 or NaN is reported as no signal before the value is looked at,
        // since dividing by it yields nothing usable.
        const double status = ! (total > 0.0) ? reasonNoSignal : (std::isfinite (value) ? 0.0 : reasonNotFinite);
        t.values.insert (t.values.end(), { v, value, status });
    }
    t.total = t.rows = n;
    t.complete = item.complete;
}

/** Kind 0: the level trace's statistics of min(length, points) spans spread over the request's
    span, four rows each (left, right, mid, side). The leaves the spans only cut are read again from
    the source while the session holds it (`source`, its channels; none leaves them out). */
void levelRows (AnalysisTable& t, const EnvelopeIndex& trace, std::array<const float*, 2> source) noexcept
{
    const std::uint64_t start = t.request.start;
    const std::uint64_t length = t.request.end - start;
    const std::uint64_t n = std::min<std::uint64_t> (length, t.request.points);
    // Equals start + p x length / n rounded down, but split into quotient and remainder so that p
    // x length cannot overflow. A length of 10 in 4 points starts at 0, 2, 5 and 7 and ends at 10.
    // Neighbours share an edge, so no frame is missed or counted twice, and n <= length gives each
    // point at least one frame.
    auto pointStart = [&] (std::uint64_t p) { return p == n ? t.request.end : start + p * (length / n) + p * (length % n) / n; };
    bool complete = true;
    t.values.reserve (n * 4 * spanRowColumns);
    for (std::uint64_t p = 0; p < n; ++p)
    {
        const std::uint64_t a = pointStart (p);
        const std::uint64_t b = pointStart (p + 1);
        const EnvelopeSpan span = trace.spanStats (a, b, source);
        t.samplesRead += span.samplesRead;
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            // A mono trace carries only left (0) and mid (2); right and side still get their rows,
            // made as not present, so four rows per point hold for both layouts.
            const bool present = trace.channels == 2 || c == 0 || c == 2;
            const std::array<double, spanRowColumns> row = summariseSpan (span.stats.signals[c], a, b, c, present);
            t.values.insert (t.values.end(), row.begin(), row.end());
            // A present signal that counted fewer frames than its span holds makes the whole table
            // incomplete; this is how cut leaves that were not read again show.
            complete = complete && (! present || span.stats.signals[c].count == b - a);
        }
    }
    t.total = t.rows = 4 * n;
    t.complete = complete ? 1 : 0;
}

/** The level trace a kind 0 table reads, when it holds the frames up to the span's end. */
const EnvelopeIndex* usableTrace (const Session& s, const AnalysisTableRequest& r) noexcept
{
    const EnvelopeIndex* trace = s.levelTrace();
    return trace != nullptr && trace->nodes != nullptr && trace->framesDone >= r.end ? trace : nullptr;
}

bool itemUsable (const Session& s, const AnalysisTableRequest& r) noexcept
{
    if (r.kind == AnalysisTableKind::sourceLevels)
        return usableTrace (s, r) != nullptr;
    const AnalysisItem& item = s.item (itemOfRequest (r));
    // An item with readings passes even while it is pending. The answer only decides whether a
    // plan goes on to its memory estimate.
    return item.state != ItemState::notRun && item.readingCount != 0;
}

const TableCache::Entry* cachedEntry (const Session& s, const AnalysisTableRequest& r, std::uint64_t hash) noexcept
{
    if (s.tableCache == nullptr)
        return nullptr;
    // An entry whose request has key 0 counts as an empty slot. The returned pointer leads into
    // the session's cache and holds only until that slot is written or cleared, so callers copy
    // from it at once.
    for (const TableCache::Entry& e : s.tableCache->entries)
        if (e.request.key != 0 && e.itemHash == hash && sameRequest (e.request, r))
            return &e;
    return nullptr;
}

std::uint64_t requestItemHash (const Session& s, const AnalysisTableRequest& r) noexcept
{
    // A dither floor reads no analysis item, so its hash is fixed at 0 and only the request's
    // fields tell its entries apart.
    return r.kind == AnalysisTableKind::ditherFloor ? 0 : itemHash (s.item (itemOfRequest (r)));
}

void ditherRows (AnalysisTable& t, const Session& s) noexcept
{
    const DitherDecision& d = s.chain.dither;
    const TargetParams target = readTargetParams (*engineTuning(), s.settings.targetIndex);
    DitherFloorSettings settings;
    settings.bits = d.bitDepth;
    settings.ditherOn = d.on;
    settings.shaping = static_cast<std::uint8_t> (d.shaping);
    settings.sourceRate = s.sampleRate;
    // A target rate of 0 leaves the output at the source's rate.
    settings.outputRate = target.sampleRate != 0 ? static_cast<double> (target.sampleRate) : s.sampleRate;
    t.values = ditherFloorRows (settings, t.request.points, t.request.lowest, t.request.highest);
    t.total = t.rows = t.values.size() / 3;
    t.complete = 1;
}

/** The status a dither-floor table has before its rows are made. */
std::uint8_t ditherStatus (const Session& s) noexcept
{
    // Tested first, so a decision already made still gives its table after the analysis was
    // stopped.
    if (s.chain.dither.bitDepth != 0)
        return tableStatus::ready;
    if (s.chain.state == ChainState::cannotPlace)
        return tableStatus::notAvailable;
    if (s.state == SessionState::analysisStopped)
        return tableStatus::analysisStopped;
    return s.channels == 0 ? tableStatus::notAvailable : tableStatus::notYet;
}

MeasureReason reasonOfPlan (std::uint8_t status) noexcept
{
    switch (status)
    {
        case tableStatus::notYet: return MeasureReason::pending;
        case tableStatus::analysisStopped: return MeasureReason::cancelled;
        default: return MeasureReason::unsupported;
    }
}
} // namespace

AnalysisTable::AnalysisTable (const AnalysisTable& other)
{
    *this = other;
}

AnalysisTable& AnalysisTable::operator= (const AnalysisTable& other)
{
    // Without this test a self-assignment would clear its own master below before it could be
    // copied.
    if (this == &other)
        return *this;
    // A table holds at most 2048 rows of at most 52 numbers: more is a broken state.
    if (other.values.size() > std::size_t { tablePointLimit } * 52)
        tuningTrap();
    request = other.request;
    sourceKey = other.sourceKey;
    generation = other.generation;
    id = other.id;
    status = other.status;
    reason = other.reason;
    rate = other.rate;
    channels = other.channels;
    columns = other.columns;
    total = other.total;
    rows = other.rows;
    complete = other.complete;
    cached = other.cached;
    samplesRead = other.samplesRead;
    values = other.values;
    report.reset();
    masterRecord = MasterRecord {};
    hasMaster = 0;
    // The copy builds a report of its own from the other table's record instead of sharing the
    // pointer, which a unique_ptr could not do.
    if (other.hasMaster != 0)
        holdMaster (other.masterRecord);
    return *this;
}

std::uint64_t AnalysisTable::bytes() const noexcept
{
    // Eight bytes a number and a flat 128 for the block, the same sum the plans use: 300 numbers
    // count as 2528 bytes.
    const std::uint64_t own = values.empty() ? 0 : values.size() * 8 + 128;
    return own + (hasMaster != 0 && report != nullptr ? reportBytes (*report) + sizeof (SessionReport) + 128 : 0);
}

void AnalysisTable::holdMaster (const MasterRecord& record)
{
    // The new report is built before the old one is released, so `record` may come from the report
    // held now, and a throw here leaves the table as it was. Moving the pointer afterwards does
    // not move the report itself, so what the record refers to inside it stays in place.
    auto fresh = std::make_unique<SessionReport> (oneMasterReport (record));
    masterRecord = fresh->masters.front();
    report = std::move (fresh);
    hasMaster = 1;
}

TablePlan planAnalysisTable (const Session& s, const AnalysisTableRequest& request) noexcept
{
    TablePlan plan;
    // Checked ahead of the request, so an unsuitable floating-point environment is reported
    // whatever else is wrong.
    if (checkFloatEnvironment())
    {
        plan.status = tableStatus::floatEnvironment;
        return plan;
    }
    const TableSourceFormat format { s.channels, tableRate (s), s.frames, s.sourceKey };
    plan.status = checkTableRequest (request, format);
    if (plan.status != tableStatus::ready)
        return plan;

    if (isMasterTable (request))
        return planMasterTable (s, request);

    const std::uint64_t columns = tableColumns (request.kind);
    if (request.kind == AnalysisTableKind::ditherFloor)
    {
        plan.status = ditherStatus (s);
        if (plan.status == tableStatus::ready)
        {
            const std::uint64_t values = request.points * columns;
            // Room for two tables of 8 x values + 128 bytes at the peak, one of which is kept: 300
            // values give 5056 and 2528.
            plan.peakBytes = 16 * values + 256;
            plan.keptBytes = 8 * values + 128;
            plan.valueBytes = 8 * values;
        }
        return plan;
    }

    // The plan goes back as ready without an estimate; sourceAnalysisTables then replaces that
    // status with the one the item's state gives.
    if (! itemUsable (s, request))
        return plan;
    if (const TableCache::Entry* e = cachedEntry (s, request, requestItemHash (s, request)))
    {
        plan.peakBytes = plan.keptBytes = e->bytes;
        plan.valueBytes = 8 * e->table.values.size();
        return plan;
    }
    // Must match the rows levelRows makes: four per point and no more points than frames, so 100
    // frames asked for at 512 points give 400 rows.
    const std::uint64_t points = request.kind == AnalysisTableKind::sourceLevels
                                     ? 4 * std::min<std::uint64_t> (request.end - request.start, request.points)
                                     : request.points;
    const std::uint64_t values = points * columns;
    const std::uint64_t cacheRecord = s.tableCache == nullptr ? sizeof (TableCache) : 0;
    // Three times a table's 8 x values + 128 bytes, so 1000 values give 24384; the session's first
    // cached table also pays for the cache record.
    plan.peakBytes = 24 * values + 384 + cacheRecord;
    plan.keptBytes = std::max<std::uint64_t> (8 * values + 128, cacheRecord);
    plan.valueBytes = 8 * values;
    return plan;
}

AnalysisTable sourceAnalysisTables (Session& s, const AnalysisTableRequest& request) noexcept
{
    AnalysisTable t;
    // The identity fields are filled before any refusal, so a refused table still says which
    // request and source it answers.
    t.request = request;
    t.sourceKey = s.sourceKey;
    t.generation = s.generation;
    t.channels = s.channels;
    t.rate = static_cast<std::int32_t> (tableRate (s));
    if (checkFloatEnvironment())
    {
        t.status = tableStatus::floatEnvironment;
        t.reason = MeasureReason::unsupported;
        return t;
    }
    // The enum's byte can hold numbers that are no table kind; they are turned away before the
    // column count or the plan is asked for.
    if (static_cast<std::uint8_t> (request.kind) > 14)
    {
        t.status = tableStatus::badRequest;
        t.reason = MeasureReason::unsupported;
        return t;
    }
    t.columns = tableColumns (request.kind);
    const TablePlan plan = planAnalysisTable (s, request);
    t.status = plan.status;

    if (isMasterTable (request))
    {
        fillMasterTable (s, plan, t);
        return t;
    }
    t.id = s.analysisKey;
    // An empty span is a full answer with no rows, hence complete and without a reason.
    if (t.status == tableStatus::emptySpan)
    {
        t.reason = MeasureReason::none;
        t.complete = 1;
        return t;
    }
    if (t.status != tableStatus::ready)
    {
        t.reason = reasonOfPlan (t.status);
        return t;
    }

    const bool dither = request.kind == AnalysisTableKind::ditherFloor;
    const AnalysisItem* item = nullptr;
    if (dither)
        t.reason = MeasureReason::none;
    else
    {
        item = &s.item (itemOfRequest (request));
        // A ready plan only says the request is well formed; whether there is a result to read is
        // decided by the item's own state.
        t.status = statusOfItem (item->state);
        t.reason = item->reason;
        if (t.status == tableStatus::ready && request.kind == AnalysisTableKind::sourceLevels && usableTrace (s, request) == nullptr)
        {
            // A finished waveform item whose trace is gone (or never had storage) has no spans to give.
            t.status = tableStatus::notAvailable;
            t.reason = MeasureReason::unsupported;
        }
    }
    if (t.status != tableStatus::ready)
        return t;

    const std::uint64_t hash = requestItemHash (s, request);
    if (const TableCache::Entry* e = cachedEntry (s, request, hash))
    {
        // The caller gets its own copy, stamped with the session's present generation, since the
        // entry may have been stored under an earlier one.
        AnalysisTable copy = e->table;
        copy.cached = 1;
        copy.generation = s.generation;
        return copy;
    }

    // The budget comes after the cache lookup, so a table already held is not refused for memory.
    // Only the low byte of the verdict's status counts as a refusal.
    RequestVerdict budget;
    budget.extraMemory = plan.peakBytes;
    if ((s.checkMemoryBudget (budget).status & 0xFF) != 0)
    {
        t.status = tableStatus::overBudget;
        t.reason = MeasureReason::memory;
        return t;
    }

    switch (request.kind)
    {
        case AnalysisTableKind::sourceLevels:
        {
            // The cut leaves are read again only from a source laid out as the trace was built.
            const EnvelopeIndex& trace = *usableTrace (s, request);
            const bool sameLayout = trace.totalFrames == s.frames && trace.channels == s.channels && s.holdsSourceSamples()
                                    && s.holdsWholeSource();
            // Without the same layout levelRows gets two null channels and leaves the cut leaves
            // out.
            levelRows (t, trace, sameLayout ? s.sourceChannels() : std::array<const float*, 2> {});
            break;
        }
        case AnalysisTableKind::lowEndLevels:
        case AnalysisTableKind::lowEndSideShare:
            lowEndRows (t, *item, request.kind == AnalysisTableKind::lowEndSideShare, s.channels == 1);
            break;
        case AnalysisTableKind::momentaryLoudness:
        case AnalysisTableKind::shortTermLoudness:
            loudnessRows (t, *item, request.kind == AnalysisTableKind::momentaryLoudness);
            break;
        case AnalysisTableKind::clipRuns: clipRows (t, *item); break;
        case AnalysisTableKind::stereoColumns: stereoRows (t, *item, s.frames); break;
        default: ditherRows (t, s); break;
    }
    // A builder may have refused its array; returning here keeps that table out of the cache.
    if (t.status != tableStatus::ready)
        return t;

    if (s.tableCache == nullptr)
        s.tableCache = std::make_shared<TableCache>();
    TableCache::Entry& e = s.tableCache->entries[s.tableCache->turn];
    e.request = request;
    e.itemHash = hash;
    e.table = t;
    e.bytes = t.bytes();
    // Flips between slots 0 and 1, so each new table replaces the older of the two. A cache hit
    // does not change the turn: age is counted by writing, not by use.
    s.tableCache->turn ^= 1;
    return t;
}

void forgetCachedTables (Session& s, AnalysisKind kind) noexcept
{
    if (s.tableCache == nullptr)
        return;
    for (TableCache::Entry& e : s.tableCache->entries)
    {
        const auto k = static_cast<std::uint8_t> (e.request.kind);
        // Kinds above 6 read no item of this numbering and stay. Going through itemOfRequest makes
        // a low-end table at crossover 150 go with `lowEnd150` and not with the usual item.
        // Assigning an empty entry frees the slot and sets its key back.
        if (e.request.key != 0 && k <= 6 && itemOfRequest (e.request) == kind)
            e = TableCache::Entry {};
    }
}
} // namespace vantrel::session
