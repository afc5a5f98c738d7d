#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/OptionalNumber.h"

#include <string_view>

namespace vantrel::session
{
/** True when the item exists and is done. */
inline bool itemDone (const AnalysisItem* item) noexcept
{
    return item != nullptr && item->state == ItemState::done;
}

/** The item's first valid, finite reading of this name; absent without an item or such a reading. */
inline OptionalNumber finiteReading (const AnalysisItem* item, std::string_view name) noexcept
{
    if (item == nullptr)
        return {};
    const Observation* r = findFiniteReading (item->readings, item->readingCount, name);
    return r != nullptr ? OptionalNumber { r->value, true } : OptionalNumber {};
}
} // namespace vantrel::session
