#pragma once

#include "core/analysis/AnalysisItem.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vantrel::session
{
/** A self-contained copy of analysis items: the item records, their readings, their arrays, the
    arrays' numbers and every name, each kind in a buffer of its own into which the copies point.
    The copy therefore outlives the observation stores (and any other storage) it was made from,
    and can be shared by every session of the same source. Move-only; one thread at a time. */
struct AnalysisItems
{
    /** An empty record: no items and no buffers. */
    AnalysisItems() noexcept;

    /** Frees the buffers. */
    ~AnalysisItems();

    /** Takes the other record's buffers, leaving it empty. */
    AnalysisItems (AnalysisItems&& other) noexcept;

    /** Frees this record's buffers and takes the other's, leaving it empty; moving a record into
        itself changes nothing. */
    AnalysisItems& operator= (AnalysisItems&& other) noexcept;

    AnalysisItems (const AnalysisItems&) = delete;
    AnalysisItems& operator= (const AnalysisItems&) = delete;

    /** Replaces the contents with a copy of `count` items from `first`: every field as stored,
        the readings, the arrays with their numbers, and the names. An item without readings (or
        arrays) gets a null list and a count of 0, a reading or array with an empty name a null
        name, and an array without numbers null values. Allocates exactly `packedSize` bytes in
        buffers no larger than `largestBuffer`, and nothing for an empty part. The items may be
        this record's own. False, leaving the record empty, when a buffer cannot be had. */
    bool pack (const AnalysisItem* first, std::uint64_t count) noexcept;

    /** The packed items; empty (null and 0) when there are none. */
    std::span<const AnalysisItem> items() const noexcept { return { itemList.get(), itemCount }; }

    /** The bytes a packed copy of the items needs: the records of the items, their readings and
        their arrays, 8 per number and the name bytes; the largest count when that overflows. */
    static std::uint64_t packedSize (const AnalysisItem* first, std::uint64_t count) noexcept;

    /** The largest of the five buffers a packed copy of the items needs, which is the memory
        packing takes at once. */
    static std::uint64_t largestBuffer (const AnalysisItem* first, std::uint64_t count) noexcept;

private:
    std::uint64_t itemCount = 0;
    std::unique_ptr<AnalysisItem[]> itemList;
    std::unique_ptr<Observation[]> readingList;
    std::unique_ptr<ObservationArray[]> arrayList;
    std::unique_ptr<double[]> numberList;
    std::unique_ptr<char[]> nameBytes;
};
} // namespace vantrel::session
