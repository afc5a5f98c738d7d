/*
 * Walks a document's constant node table through small references, each a document pointer and a
 * node index. Each step yields a new reference or an invalid default, so a failed lookup passes
 * down a chain until a reader turns it into an empty view, 0xFF, 0 or NaN, or number() stops the
 * program.
 */
#include "core/tuning/FrozenDoc.h"

#include "core/tuning/ConfigTree.h"
#include "core/tuning/TuningTrap.h"

#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindTable = 5;
constexpr std::uint8_t kindInteger = 1;
constexpr std::uint8_t kindDecimal = 2;
} // namespace

std::string_view NodeRef::slice (const FrozenDoc& doc, std::uint32_t chunk, std::uint32_t offset, std::uint32_t length) noexcept
{
    // Zero length is tested first, so the root's empty key never reads the chunk table.
    if (length == 0 || chunk >= static_cast<std::uint32_t> (doc.chunkCount))
        return {};
    return { doc.chunks[chunk] + offset, length };
}

NodeRef NodeRef::root (const FrozenDoc* doc) noexcept
{
    if (doc == nullptr || static_cast<std::uint32_t> (doc->nodeCount) == 0)
        return {};
    return { doc, 0, true };
}

NodeRef NodeRef::child (std::string_view key) const noexcept
{
    if (! valid || node().kind != kindTable)
        return {};
    const std::uint32_t count = static_cast<std::uint32_t> (document->nodeCount);
    const std::uint32_t first = node().firstChild;
    const std::uint32_t n = node().childCount;
    // Testing first <= count before subtracting keeps count - first from wrapping, and avoids
    // first + n, which could. With count 10, first 8 and n 3, 3 <= 2 fails and the lookup is
    // refused.
    if (! (first <= count && n <= count - first && n > 0))
        return {};

    // Binary search over the half-open range lo..hi. The slots first to first + n - 1 of
    // sortedChildren hold absolute node indices and must follow the order of compareKeys, or
    // present keys are missed. With n = 5, mid is 2, and a greater key moves on to slot 4.
    std::uint32_t lo = 0, hi = n;
    while (lo < hi)
    {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const std::uint32_t idx = document->sortedChildren[first + mid];
        if (idx >= count)
            return {};
        const auto& candidate = document->nodes[idx];
        const int c = config::Tree::compareKeys (key, slice (*document, candidate.keyChunk, candidate.keyOffset, candidate.keyLength));
        if (c == 0)
            return { document, idx, true };
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return {};
}

NodeRef NodeRef::element (std::uint32_t i) const noexcept
{
    if (! valid || i >= childCount())
        return {};
    // Widened to 64 bits so that a large firstChild plus i cannot wrap round to a low,
    // valid-looking index.
    const std::uint64_t idx = static_cast<std::uint64_t> (node().firstChild) + i;
    if (idx >= static_cast<std::uint32_t> (document->nodeCount))
        return {};
    return { document, static_cast<std::uint32_t> (idx), true };
}

std::uint8_t NodeRef::kind() const noexcept
{
    // 0xFF equals none of the kinds 0 to 6, so comparing a missing node with a kind is false.
    return valid ? node().kind : std::uint8_t { 0xFF };
}

std::uint32_t NodeRef::childCount() const noexcept
{
    return valid && node().kind >= 4 ? node().childCount : 0;
}

std::string_view NodeRef::key() const noexcept
{
    return valid ? slice (*document, node().keyChunk, node().keyOffset, node().keyLength) : std::string_view {};
}

std::string_view NodeRef::text() const noexcept
{
    if (! valid || node().kind != 0)
        return {};
    return slice (*document, node().stringChunk, node().stringOffset, node().stringLength);
}

Decimal NodeRef::decimal() const noexcept
{
    if (! valid)
        return {};
    return { node().value, node().scale, node().negativeZero != 0 };
}

double NodeRef::number() const noexcept
{
    if (! valid)
        tuningTrap();
    if (node().kind == kindDecimal)
        return decimal().toDouble();
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (node().kind == kindInteger)
        return static_cast<double> (node().value);
    tuningTrap();
}

double NodeRef::numberOrNaN() const noexcept
{
    if (valid && node().kind == kindInteger)
        return static_cast<double> (node().value);
    if (valid && node().kind == kindDecimal)
        return decimal().toDouble();
    return std::numeric_limits<double>::quiet_NaN();
}
} // namespace vantrel::session
