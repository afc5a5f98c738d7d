/*
 * Copies what a gain search left behind into plain records for reporting. landingOutcome
 * translates the end code and figures and appends the last pass's probe rows behind the records
 * already stored, zoneRecordsCopy copies such rows alone, and copySearchTraces moves up to four
 * traces in slices over repeated calls. Counts, capacities and pointers are checked before any row
 * is written, so a refused call leaves the stores as they were.
 */
#include "core/engine/LandingOutcome.h"

#include "core/engine/GainSearch.h"

#include <array>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t mostCopiedRows = 12;

OptionalNumber finite (double x) noexcept
{
    return std::isfinite (x) ? OptionalNumber { x, true } : OptionalNumber {};
}

// Checks nothing itself: the caller must have bounded count by the summary's rows and by the room
// behind into.
void convertRows (const PassTotals& summary, std::int32_t count, PassRecord* into) noexcept
{
    for (std::int32_t i = 0; i < count; ++i)
        into[i] = passRecordOf (summary.probeRows[static_cast<std::size_t> (i)]);
}

/** A trace and the rows it goes into agree with the first trace and fit. */
bool fits (const SearchTrace& t, const TraceRows& r, const SearchTrace& first) noexcept
{
    // One index range and one progress value serve all the traces, so each needs the first one's
    // length.
    return t.points.size() == first.points.size() && t.frameCount == first.frameCount && r.rows != nullptr
           && r.capacity >= t.points.size();
}
} // namespace

LandingOutcome::Kind landingKindOf (std::int32_t endCode) noexcept
{
    using K = LandingOutcome::Kind;
    // The outcome of each end code from 0 on, as the landing messages group them; codes past
    // the table end otherwise.
    constexpr std::array<K, 11> kindOfCode { K::solved,   K::unreachable, K::failed,    K::between,
                                             K::passLimit, K::otherEnd,   K::failed,    K::failed,
                                             K::failed,   K::cancelled,   K::otherEnd };
    // The sign is tested before the cast to an index, which would turn a negative code into a huge
    // one. Code 3 gives between; -1 and 11 give otherEnd.
    if (endCode < 0 || endCode >= static_cast<std::int32_t> (kindOfCode.size()))
        return K::otherEnd;
    return kindOfCode[static_cast<std::size_t> (endCode)];
}

bool landingOutcome (const GainSearch& search, std::uint32_t stored, std::uint64_t work, PassRecord* store,
                     std::uint32_t capacity, LandingOutcome& out) noexcept
{
    const PassTotals& s = search.last;
    // p goes into the probe total, while g is the number of rows copied and may not be smaller
    // than p. The sums with stored are formed in 64 bits so that they cannot wrap: with room for
    // 32, 24 stored records and 8 rows fit, 9 rows do not.
    const std::int32_t p = search.rowCount;
    const std::int32_t g = s.rowCount;
    // The run record holds 32 records whatever the store's own capacity, so both bound the rows.
    if (p < 0 || p > mostCopiedRows || g < p || g > PassTotals::mostProbeRows || stored > passRecordCapacity
        || static_cast<std::uint64_t> (stored) + static_cast<std::uint64_t> (g) > passRecordCapacity
        || static_cast<std::uint64_t> (stored) + static_cast<std::uint64_t> (g) > capacity || (g > 0 && store == nullptr))
        return false;

    // Gathered in a local and assigned to out at the end, so that a false return leaves out
    // unchanged.
    LandingOutcome o;
    o.kind = landingKindOf (s.status);
    const auto stopKind = [] (CauseKind k) { return k >= CauseKind::lowEnd && k <= CauseKind::keptTruePeak ? k : CauseKind::none; };
    o.firstStopKind = stopKind (s.classification[0]);
    o.secondStopKind = stopKind (s.classification[1]);
    // The range is tested before the cast; any other sub code leaves limitKind at its default.
    if (o.kind == LandingOutcome::Kind::unreachable && s.subCodes[0] >= 1 && s.subCodes[0] <= 5)
        o.limitKind = static_cast<LandingOutcome::LimitKind> (s.subCodes[0]);
    if (o.kind == LandingOutcome::Kind::between && std::isfinite (s.bracketLoudness[0]) && std::isfinite (s.bracketLoudness[1]))
    {
        // The two ends may come in either order: -9.8 and -10.1 give -10.1 below and -9.8 above.
        o.below = { std::fmin (s.bracketLoudness[0], s.bracketLoudness[1]), true };
        o.above = { std::fmax (s.bracketLoudness[0], s.bracketLoudness[1]), true };
    }
    o.wall = s.efficiencyStop != 0 ? 1 : 0;
    if (o.wall != 0)
    {
        o.wallSlope = finite (s.efficiencySlope);
        o.wallP95 = finite (s.bestStatistic);
    }
    // Adds p here, but passRecordCount adds g: with 4 stored, p = 3 and g = 5 there are 7 probes
    // and 9 records.
    o.probes = stored + static_cast<std::uint32_t> (p);
    o.work = work + s.stepCount;
    o.resultValid = s.finished != 0 ? 1 : 0;
    if (o.resultValid != 0)
    {
        const std::array<double, 4> landed { s.gainDb, s.offsetDb, s.finalLoudness, s.finalDistance };
        for (std::size_t i = 0; i < landed.size(); ++i)
        {
            // One landed figure that is not finite refuses the whole outcome, whereas the figures
            // passed through finite just come out absent. This has to precede the copying of rows.
            if (! std::isfinite (landed[i]))
                return false;
            o.results[i] = { landed[i], true };
        }
        o.moreResults = { finite (s.bandShares[0]), finite (s.bandShares[1]), finite (s.measurementReading) };
    }
    o.searchFlag = s.fallbackOnly;

    if (g > 0)
        convertRows (s, g, store + stored);
    // The outcome points into the caller's store, which must live as long as the records are read.
    o.passRecords = store;
    o.passRecordCount = stored + static_cast<std::uint32_t> (g);
    out = o;
    return true;
}

bool zoneRecordsCopy (const GainSearch& search, PassRecord* store, std::uint32_t capacity) noexcept
{
    const std::int32_t g = search.last.rowCount;
    // The limit is mostCopiedRows even when the store has more room, so 13 rows are refused.
    if (g < 0 || g > mostCopiedRows || static_cast<std::uint32_t> (g) > capacity || (g > 0 && store == nullptr))
        return false;
    convertRows (search.last, g, store);
    return true;
}

// Copies at most budget points of each trace per call and returns the new progress shifted left by
// 8, with bit 0 set once all points are done. For 1000 points and a budget of 400 the calls return
// 400 << 8, 800 << 8 and (1000 << 8) | 1. The caller starts with a progress of 0 and passes the
// same progress and headers each time, because totals build up in the headers. A return of 0 means
// refused traces, or a budget of 0 before any point was copied.
std::uint64_t copySearchTraces (const GainSearch& search, const std::array<TraceRows, 4>& rows, std::uint32_t rate,
                                LandingOutcome& out, TraceHeader& third, TraceHeader& fourth, std::uint64_t& progress,
                                std::uint64_t budget) noexcept
{
    const std::array<const SearchTrace*, 4> traces { &search.reductionTraces[copiedTraceViews[0]],
                                                     &search.reductionTraces[copiedTraceViews[1]],
                                                     &search.reductionTraces[copiedTraceViews[2]],
                                                     &search.reductionTraces[copiedTraceViews[3]] };
    const SearchTrace& first = *traces[0];
    // The first two traces are required; the third and fourth are left out when their capacity is
    // 0, and their headers then stay untouched.
    std::array<bool, 4> used { true, true, rows[2].capacity > 0, rows[3].capacity > 0 };
    for (std::size_t t = 0; t < traces.size(); ++t)
        if (used[t] && ! fits (*traces[t], rows[t], first))
            return 0;

    const std::uint64_t count = first.points.size();
    const std::array<TraceHeader*, 4> headers { &out.summaries[0], &out.summaries[1], &third, &fourth };
    const auto answer = [&progress, count] { return (progress << 8) | (progress == count ? 1u : 0u); };
    if (budget == 0 || progress > count)
        return answer();

    // Headers are written on the first slice alone, since writing them again would lose the totals
    // summed so far. Traces without points still get theirs, and the answer is then 1.
    if (progress == 0)
        for (std::size_t t = 0; t < traces.size(); ++t)
        {
            if (! used[t])
                continue;
            const SearchTrace& trace = *traces[t];
            TraceHeader h;
            h.frameCount = trace.frameCount;
            // Without means the totals are summed during the copy and so start from 0; with means
            // the trace's own totals are taken.
            h.totalEnd = trace.means != 0 ? trace.totalEnd : 0;
            h.totalStart = trace.means != 0 ? trace.totalStart : 0;
            h.rate = rate;
            h.rowCount = static_cast<std::uint32_t> (count);
            h.means = trace.means;
            h.kind = trace.kind;
            h.rows = rows[t].rows;
            h.rowsCopied = count;
            h.present = 1;
            *headers[t] = h;
        }

    // Compares the remainder with the budget, because progress + budget could wrap for a very
    // large budget.
    const std::uint64_t end = count - progress < budget ? count : progress + budget;
    for (std::size_t t = 0; t < traces.size(); ++t)
    {
        if (! used[t])
            continue;
        const SearchTrace& trace = *traces[t];
        TraceHeader& h = *headers[t];
        for (std::uint64_t i = progress; i < end; ++i)
        {
            const SearchTracePoint& p = trace.points[i];
            const bool hasSamples = p.endCount > p.startCount;
            CopiedTracePoint& c = rows[t].rows[i];
            c.minimum = p.minimum;
            c.maximum = p.maximum;
            // A trace with means hands its sum over undivided. Otherwise a sum of 6 from start 10
            // to end 14 gives 1.5, and a point without samples keeps its sum, which avoids a
            // division by zero.
            c.mean = trace.means != 0 || ! hasSamples ? p.sum : p.sum / static_cast<double> (p.endCount - p.startCount);
            c.endCount = p.endCount;
            c.startCount = p.startCount;
            if (trace.means == 0)
            {
                h.totalEnd += p.endCount;
                h.totalStart += p.startCount;
            }
        }
    }
    // Advanced only after the last trace, since each of them starts its slice at the old progress.
    progress = end;
    return answer();
}
} // namespace vantrel::session
