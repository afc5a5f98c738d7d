/*
 * Keeps the four reduction traces of a landed pass, copied from the section lists of its totals.
 * Room is reserved first, where running out of memory can be reported; taking the traces later
 * only fills that room.
 */
#include "core/engine/SearchTrace.h"

#include "core/engine/PointStore.h"

#include <algorithm>

namespace vantrel::session
{
void clearSearchTraces (SearchTraces& traces) noexcept
{
    for (std::size_t v = 0; v < traces.size(); ++v)
    {
        SearchTrace& t = traces[v];
        t.points.clear();
        t.frameCount = 0;
        t.means = 0;
        // The kind is the trace's index, so the array order must match the view numbers.
        t.kind = static_cast<std::uint8_t> (v);
        t.totalEnd = 0;
        t.totalStart = 0;
    }
}

bool reserveSearchTraces (SearchTraces& traces, const PassTotals& totals) noexcept
{
    clearSearchTraces (traces);
    try
    {
        for (std::size_t v = 0; v < traces.size(); ++v)
            traces[v].points.reserve (totals.sectionLists[v].sections.capacity());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void takeSearchTraces (SearchTraces& traces, const PassTotals& totals, std::int64_t frames) noexcept
{
    clearSearchTraces (traces);
    for (std::size_t v = 0; v < traces.size(); ++v)
    {
        const SectionList& list = totals.sectionLists[v];
        SearchTrace& t = traces[v];
        // A count of -1 becomes 0, and one beyond the stored sections is cut to their number.
        const auto count = static_cast<std::size_t> (std::clamp<std::int64_t> (list.count, 0, static_cast<std::int64_t> (list.sections.size())));
        // Growing could throw, which would end the program in a noexcept function. The skipped
        // trace stays as cleared, with means 0.
        if (count > t.points.capacity())
            continue;
        t.points.resize (count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const SectionRecord& r = list.sections[i];
            SearchTracePoint& p = t.points[i];
            p.maximum = r.maximum;
            p.minimum = r.minimum;
            p.sum = pointMean (r.sum, static_cast<std::int64_t> (r.count), static_cast<std::int64_t> (r.nonFinite));
            p.endCount = r.count;
            p.startCount = r.nonFinite;
            t.totalEnd += r.count;
            t.totalStart += r.nonFinite;
        }
        t.frameCount = static_cast<std::uint64_t> (std::max<std::int64_t> (0, frames));
        t.means = 1;
    }
}
} // namespace vantrel::session
