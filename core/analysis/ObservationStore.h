#pragma once

#include "core/analysis/Observation.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
struct AnalysisItem;

/** The readings and arrays one analysis item collects: at most 256 readings, whose names are
    copied into the store's own name pool, and 16 arrays, whose numbers go into a value pool that
    the owner attaches. The store never allocates, and nothing in it is removed or reordered. */
struct ObservationStore
{
    static constexpr std::uint32_t readingCapacity = 256;
    static constexpr std::uint32_t arrayCapacity = 16;
    static constexpr std::uint32_t nameSlotBytes = 64;
    static constexpr std::size_t longestName = 60;  ///< leaves room for an index suffix "[0]".."[9]"

    Observation readings[readingCapacity] {};
    ObservationArray arrays[arrayCapacity] {};
    char names[readingCapacity][nameSlotBytes] {};
    double* pool = nullptr;
    std::uint64_t poolCapacity = 0;   ///< numbers, not bytes
    std::uint64_t poolUsed = 0;
    std::uint64_t count = 0;
    std::uint64_t arrayCount = 0;
};

/** Appends a reading, valid exactly when `reason` is none; an `index` of 0..9 appends "[index]" to
    the name, -1 none. Writes nothing when the store is full, the name longer than 60 bytes or the
    index outside -1..9. */
void recordObservation (ObservationStore& store, std::string_view name, double value, int index,
                        MeasureReason reason, std::int32_t detail) noexcept;

/** Appends an array of `rows` × `columns` numbers and returns where the caller writes them (null
    for 0 rows). Null, recording nothing, when the store's arrays are full, `columns` is 0 or the
    value pool cannot hold the numbers. The name is borrowed and must outlive the store. */
double* recordArray (ObservationStore& store, std::string_view name, std::uint32_t columns, std::uint64_t total,
                     std::uint64_t rows, std::uint8_t complete, const std::uint64_t (&axis)[4]) noexcept;

/** The value of the first reading called `name` in a done item; nothing when the item is absent
    or not done, no reading has the name, or the first that has it is not valid or not finite. A
    later reading of the same name is never seen. */
bool findReading (const AnalysisItem* item, std::string_view name, double& value) noexcept;

/** The first array of an item called `name`, whatever the item's state; null when it has none. */
const ObservationArray* findArray (const AnalysisItem& item, std::string_view name) noexcept;
} // namespace vantrel::session
