/*
 * Copies analysis items and what they point to into five buffers owned by one record. The work
 * runs in passes: countItems adds up the elements, bytesOf turns the counts into checked byte
 * sizes, and pack allocates the buffers and fills them front to back. packedSize and largestBuffer
 * run the first two passes alone, so the cost can be learned without allocating. Counting and
 * copying must decide what is present with the same helpers, or the write positions would run past
 * the buffers.
 */
#include "core/analysis/AnalysisItems.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

namespace vantrel::session
{
namespace
{
constexpr std::uint64_t largestCount = std::numeric_limits<std::uint64_t>::max();

// What a packed copy holds, counted the same way for sizing and for copying.
struct PackCounts
{
    std::uint64_t items = 0;
    std::uint64_t readings = 0;
    std::uint64_t arrays = 0;
    std::uint64_t numbers = 0;
    std::uint64_t nameBytes = 0;
    bool overflowed = false;

    // On overflow the total keeps its old value and the flag goes up for good. Comparing with what
    // is left below the maximum cannot wrap, as adding first could.
    void add (std::uint64_t& total, std::uint64_t amount) noexcept
    {
        if (amount > largestCount - total)
            overflowed = true;
        else
            total += amount;
    }
};

bool hasReadings (const AnalysisItem& item) noexcept
{
    return item.readings != nullptr && item.readingCount != 0;
}

bool hasArrays (const AnalysisItem& item) noexcept
{
    return item.arrays != nullptr && item.arrayCount != 0;
}

// Numbers that exist: an array without a values pointer has none to copy, whatever its count says.
std::uint64_t numbersOf (const ObservationArray& array) noexcept
{
    return array.values != nullptr ? array.count : 0;
}

PackCounts countItems (const AnalysisItem* first, std::uint64_t count) noexcept
{
    PackCounts c;
    // A null list counts as no items whatever count says, so pack then succeeds with an empty
    // record.
    if (first == nullptr)
        return c;
    c.items = count;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const AnalysisItem& item = first[i];
        if (hasReadings (item))
        {
            c.add (c.readings, item.readingCount);
            for (std::uint64_t r = 0; r < item.readingCount; ++r)
                c.add (c.nameBytes, item.readings[r].name.size());
        }
        if (hasArrays (item))
        {
            c.add (c.arrays, item.arrayCount);
            for (std::uint64_t a = 0; a < item.arrayCount; ++a)
            {
                c.add (c.nameBytes, item.arrays[a].name.size());
                c.add (c.numbers, numbersOf (item.arrays[a]));
            }
        }
    }
    return c;
}

// The five buffer sizes in bytes, in the record's order; the largest count for one that overflows.
struct PackBytes
{
    std::uint64_t parts[5] {};
    bool overflowed = false;
};

PackBytes bytesOf (const PackCounts& c) noexcept
{
    const std::uint64_t counts[5] { c.items, c.readings, c.arrays, c.numbers, c.nameBytes };
    constexpr std::uint64_t sizes[5] { sizeof (AnalysisItem), sizeof (Observation), sizeof (ObservationArray),
                                       sizeof (double), 1 };
    // No buffer may pass what an array new can be asked for.
    constexpr std::uint64_t largestBuffer = static_cast<std::uint64_t> (std::numeric_limits<std::ptrdiff_t>::max());
    PackBytes b;
    b.overflowed = c.overflowed;
    for (int k = 0; k < 5; ++k)
    {
        // Dividing the limit avoids a product that wraps. With a 64-bit ptrdiff_t and 8-byte
        // doubles, 2^60 numbers are refused, since they would take 2^63 bytes, one more than the
        // limit.
        if (counts[k] > largestBuffer / sizes[k])
        {
            b.parts[k] = largestCount;
            b.overflowed = true;
        }
        else
            b.parts[k] = counts[k] * sizes[k];
    }
    return b;
}

template <typename T>
bool allocate (std::unique_ptr<T[]>& buffer, std::uint64_t count) noexcept
{
    // An empty part keeps a null buffer and still succeeds, so a null buffer means failure only
    // after a request for at least one element.
    if (count == 0)
        return true;
    buffer.reset (new (std::nothrow) T[static_cast<std::size_t> (count)]);
    return buffer != nullptr;
}
} // namespace

AnalysisItems::AnalysisItems() noexcept = default;

AnalysisItems::~AnalysisItems() = default;

AnalysisItems::AnalysisItems (AnalysisItems&& other) noexcept
{
    *this = std::move (other);
}

AnalysisItems& AnalysisItems::operator= (AnalysisItems&& other) noexcept
{
    if (this == &other)
        return *this;
    // Moving a unique_ptr empties its source, but a plain integer keeps its value; without the
    // exchange, items() of the other record would pair a null list with a count.
    itemCount = std::exchange (other.itemCount, 0);
    itemList = std::move (other.itemList);
    readingList = std::move (other.readingList);
    arrayList = std::move (other.arrayList);
    numberList = std::move (other.numberList);
    nameBytes = std::move (other.nameBytes);
    return *this;
}

bool AnalysisItems::pack (const AnalysisItem* first, std::uint64_t count) noexcept
{
    const PackCounts c = countItems (first, count);
    // The copy is built beside the current contents, so the items may be this record's own.
    AnalysisItems packed;
    // The overflow test must come first, because the counts are incomplete after an overflow and
    // must not reach allocate. On failure the buffers already obtained go with packed, and this
    // record is emptied too, so items that were its own are lost.
    if (bytesOf (c).overflowed || ! allocate (packed.itemList, c.items) || ! allocate (packed.readingList, c.readings)
        || ! allocate (packed.arrayList, c.arrays) || ! allocate (packed.numberList, c.numbers)
        || ! allocate (packed.nameBytes, c.nameBytes))
    {
        *this = AnalysisItems {};
        return false;
    }

    // These positions run on across all items, so the lists of one item lie directly behind those
    // of the item before it.
    Observation* nextReading = packed.readingList.get();
    ObservationArray* nextArray = packed.arrayList.get();
    double* nextNumber = packed.numberList.get();
    char* nextName = packed.nameBytes.get();
    const auto copyName = [&nextName] (std::string_view name) noexcept -> std::string_view
    {
        // Names lie end to end without terminators: "hum" and "crest" are stored as "humcrest" and
        // told apart by length alone. An empty name takes no bytes and leaves the position where
        // it is.
        if (name.empty())
            return {};
        std::memcpy (nextName, name.data(), name.size());
        const std::string_view copied (nextName, name.size());
        nextName += name.size();
        return copied;
    };

    for (std::uint64_t i = 0; i < c.items; ++i)
    {
        const AnalysisItem& from = first[i];
        AnalysisItem& to = packed.itemList[static_cast<std::size_t> (i)];
        // Brings over the plain fields, but also pointers into the source. The lists are cleared
        // right after, so that an item without readings or arrays keeps no borrowed pointer.
        to = from;
        to.readings = nullptr;
        to.readingCount = 0;
        to.arrays = nullptr;
        to.arrayCount = 0;

        if (hasReadings (from))
        {
            to.readings = nextReading;
            to.readingCount = from.readingCount;
            for (std::uint64_t r = 0; r < from.readingCount; ++r)
            {
                *nextReading = from.readings[r];
                nextReading->name = copyName (from.readings[r].name);
                ++nextReading;
            }
        }

        if (hasArrays (from))
        {
            to.arrays = nextArray;
            to.arrayCount = from.arrayCount;
            for (std::uint64_t a = 0; a < from.arrayCount; ++a)
            {
                const ObservationArray& source = from.arrays[a];
                *nextArray = source;
                nextArray->name = copyName (source.name);
                // Without numbers the copy points nowhere, never back into the source's storage.
                nextArray->values = nullptr;
                if (const std::uint64_t n = numbersOf (source); n != 0)
                {
                    std::memcpy (nextNumber, source.values, static_cast<std::size_t> (n) * sizeof (double));
                    nextArray->values = nextNumber;
                    nextNumber += n;
                }
                ++nextArray;
            }
        }
    }
    // The move hands over the same heap blocks, so the pointers just written into the items stay
    // right. The old contents are freed only here, after the last read from them.
    packed.itemCount = c.items;
    *this = std::move (packed);
    return true;
}

std::uint64_t AnalysisItems::packedSize (const AnalysisItem* first, std::uint64_t count) noexcept
{
    const PackBytes b = bytesOf (countItems (first, count));
    if (b.overflowed)
        return largestCount;
    std::uint64_t total = 0;
    for (const std::uint64_t part : b.parts)
    {
        // Each part fits on its own, yet five parts near the 64-bit limit of a single buffer can
        // still overflow when added.
        if (part > largestCount - total)
            return largestCount;
        total += part;
    }
    return total;
}

std::uint64_t AnalysisItems::largestBuffer (const AnalysisItem* first, std::uint64_t count) noexcept
{
    const PackBytes b = bytesOf (countItems (first, count));
    // The flag decides first, because an overflow while counting leaves parts that look like
    // ordinary sizes.
    return b.overflowed ? largestCount : *std::max_element (std::begin (b.parts), std::end (b.parts));
}
} // namespace vantrel::session
