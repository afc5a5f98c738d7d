/*
 * Cuts a region into near-equal sections and gathers totals for each one from a stream of
 * positioned values. The constructor fixes the section count and the first boundary; each add then
 * walks forward from the section used last, so rising positions cost little. Results go straight
 * into the caller's list, which must outlive the splitter.
 */
#include "core/engine/SectionSplitter.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// frames x (index + 1) / count without overflow for any region the engine can hold.
std::int64_t boundaryAfter (std::int64_t frames, std::int32_t index, std::int32_t count) noexcept
{
    // Ten frames in three sections end at 3, 6 and 10; the last boundary equals the frame count,
    // so rounding loses no frame.
    return static_cast<std::int64_t> (static_cast<__int128> (frames) * (index + 1) / count);
}
} // namespace

SectionSplitter::SectionSplitter (SectionList& owner, std::int64_t regionFrames, std::int64_t requested, bool keepEntries,
                                  std::int64_t most)
    : list (&owner), frames (std::max<std::int64_t> (0, regionFrames))
{
    std::int32_t k = 0;
    const std::int64_t cap = std::clamp<std::int64_t> (most, 1, 2147483647);
    if (regionFrames > 0 && requested > 0)
        k = static_cast<std::int32_t> (std::min<std::int64_t> (regionFrames, std::clamp<std::int64_t> (requested, 1, cap)));
    list->count = k;
    if (! keepEntries)
        list->sections.assign (static_cast<std::size_t> (k), SectionRecord {});
    nextBoundary = k > 0 ? boundaryAfter (frames, 0, k) : 0;
}

void SectionSplitter::add (std::int64_t position, double x) noexcept
{
    // Kept entries may be fewer than the count, so the smaller number bounds the index.
    const std::int32_t k = std::min<std::int32_t> (list->count, static_cast<std::int32_t> (list->sections.size()));
    if (k <= 0 || position >= frames || position < 0)
        return;
    if (position < firstFrame)
    {
        current = 0;
        firstFrame = 0;
        nextBoundary = boundaryAfter (frames, 0, k);
    }
    // Stops at the last section, so the index stays in range.
    while (nextBoundary <= position && current + 1 < k)
    {
        ++current;
        firstFrame = nextBoundary;
        nextBoundary = boundaryAfter (frames, current, k);
    }

    SectionRecord& r = list->sections[static_cast<std::size_t> (current)];
    // Read before the count rises: equal counts mean no finite value has arrived yet.
    const bool firstFinite = r.count == r.nonFinite;
    ++r.count;
    if (! std::isfinite (x))
    {
        ++r.nonFinite;
        return;
    }
    if (firstFinite)
    {
        r.minimum = x;
        r.maximum = x;
    }
    else
    {
        r.minimum = std::min (r.minimum, x);
        r.maximum = std::max (r.maximum, x);
    }
    r.sum += x;
}
} // namespace vantrel::session
