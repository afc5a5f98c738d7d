/*
 * Appends readings and arrays to a store's fixed slots and looks them up by name in an analysis
 * item. Both writers fill the slot at the current count and only then advance it, so a refused
 * call leaves the store untouched. Both lookups scan from the front, so the earliest entry of a
 * name wins.
 */
#include "core/analysis/ObservationStore.h"

#include "core/analysis/AnalysisItem.h"

#include <cmath>
#include <cstring>

namespace vantrel::session
{
void recordObservation (ObservationStore& store, std::string_view name, double value, int index,
                        MeasureReason reason, std::int32_t detail) noexcept
{
    // No writer reaches these limits; past them the store keeps to its own slots.
    if (store.count >= ObservationStore::readingCapacity || name.size() > ObservationStore::longestName
        || index < -1 || index > 9)
        return;

    // The view recorded below points into this slot, so a reading's name is usable only while the
    // store stays where it is. A name of 60 bytes plus "[9]" takes 63 of the 64 bytes; no
    // terminator is written.
    char* slot = store.names[store.count];
    std::memcpy (slot, name.data(), name.size());
    std::size_t length = name.size();
    if (index >= 0)
    {
        slot[length++] = '[';
        slot[length++] = static_cast<char> ('0' + index);
        slot[length++] = ']';
    }

    Observation& o = store.readings[store.count];
    o.name = std::string_view (slot, length);
    o.valid = reason == MeasureReason::none ? 1 : 0;
    o.value = o.valid != 0 ? value : 0.0;
    o.reason = reason;
    o.detail = detail;
    ++store.count;
}

double* recordArray (ObservationStore& store, std::string_view name, std::uint32_t columns, std::uint64_t total,
                     std::uint64_t rows, std::uint8_t complete, const std::uint64_t (&axis)[4]) noexcept
{
    // Dividing the room left avoids an overflow in rows * columns, and the zero test must come
    // first. With 10 numbers free and 3 columns, 10 / 3 allows 3 rows and a fourth is refused.
    if (store.arrayCount >= ObservationStore::arrayCapacity || columns == 0
        || rows > (store.poolCapacity - store.poolUsed) / columns)
        return nullptr;

    // An array of 0 rows is still recorded, so only arrayCount tells its null from a refusal.
    double* values = rows != 0 ? store.pool + store.poolUsed : nullptr;
    ObservationArray& a = store.arrays[store.arrayCount];
    a.name = name;
    std::memcpy (a.axis, axis, sizeof (a.axis));
    a.columns = columns;
    a.total = total;
    a.rows = rows;
    a.complete = complete;
    a.values = values;
    a.count = rows * columns;
    ++store.arrayCount;
    store.poolUsed += rows * columns;
    return values;
}

bool findReading (const AnalysisItem* item, std::string_view name, double& value) noexcept
{
    if (item == nullptr || item->state != ItemState::done || item->readings == nullptr)
        return false;
    for (std::uint64_t i = 0; i < item->readingCount; ++i)
    {
        const Observation& o = item->readings[i];
        if (o.name != name)
            continue;
        if (o.valid == 0 || ! std::isfinite (o.value))
            return false;
        value = o.value;
        return true;
    }
    return false;
}

const ObservationArray* findArray (const AnalysisItem& item, std::string_view name) noexcept
{
    for (std::uint64_t i = 0; item.arrays != nullptr && i < item.arrayCount; ++i)
        if (item.arrays[i].name == name)
            return item.arrays + i;
    return nullptr;
}
} // namespace vantrel::session
