#pragma once

#include "core/messages/MeasureReason.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** One named reading of an analysis item. The name is borrowed: producers point it at text that
    outlives the record (a literal, or the name pool of the store that recorded it). */
struct Observation
{
    std::string_view name;
    double value = 0.0;       ///< meaningful only when valid
    std::uint8_t valid = 0;   ///< set exactly when the reason is none
    MeasureReason reason = MeasureReason::pending; ///< a fresh reading is pending
    std::int32_t detail = 0;  ///< the writing analyser's own status code, 0 when it has none
};

/** One named series of an analysis item: `rows` rows of `columns` doubles, row after row. The
    name and the numbers are borrowed from whatever recorded them. */
struct ObservationArray
{
    std::string_view name;
    std::uint64_t axis[4] {};     ///< how the rows lie (a hop, a rate, a start), read by the array's name
    std::uint32_t columns = 1;
    std::uint64_t total = 0;      ///< rows the analyser found
    std::uint64_t rows = 0;       ///< rows held, at most total
    std::uint8_t complete = 0;    ///< 1 when every row found is held
    const double* values = nullptr;
    std::uint64_t count = 0;      ///< rows × columns
};
} // namespace vantrel::session
