/*
 * Exchanges and resets pass totals by moving their lists, so that buffers change hands instead of
 * being copied.
 */
#include "core/engine/PassTotals.h"

#include <utility>

namespace vantrel::session
{
void swap (PassTotals& a, PassTotals& b) noexcept
{
    PassTotals held (std::move (a));
    a = std::move (b);
    b = std::move (held);
}

void clearKeepingStores (PassTotals& totals) noexcept
{
    PassTotals fresh;
    fresh.bandRows = std::move (totals.bandRows);
    // The move brought the old buffer along; clearing drops its rows but keeps the capacity.
    fresh.bandRows.clear();
    for (std::size_t i = 0; i < fresh.sectionLists.size(); ++i)
    {
        fresh.sectionLists[i].sections = std::move (totals.sectionLists[i].sections);
        fresh.sectionLists[i].sections.clear();
    }
    fresh.pumpingSections.sections = std::move (totals.pumpingSections.sections);
    fresh.pumpingSections.sections.clear();
    for (std::size_t i = 0; i < fresh.histograms.size(); ++i)
    {
        fresh.histograms[i] = std::move (totals.histograms[i]);
        fresh.histograms[i].clear();
    }
    // Whatever was not moved into `fresh` above falls back to its default here, and a store left
    // out would lose its buffer.
    totals = std::move (fresh);
}
} // namespace vantrel::session
