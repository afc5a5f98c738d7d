#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** One named reading of an analysis item. The name is borrowed: producers point it at text that
    outlives the record (a literal or the item's own name pool). */
struct Observation
{
    std::string_view name;
    double value = 0.0;
    std::uint8_t valid = 0;   ///< 1 when `value` is a reading
    std::uint8_t reason = 1;  ///< the `MeasureReason` when not valid, 0 otherwise
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
    std::int32_t integer = 0;
};

/** One named array of an analysis item: `rows` rows of `columns` doubles, row by row. The data
    is borrowed from the record that publishes it. */
struct ObservationArray
{
    std::string_view name;
    std::uint64_t framesConsumed = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t rowsAgain = 0;
    std::uint8_t valid = 0;
    const double* data = nullptr;
    std::uint64_t valueCount = 0;
};
} // namespace vantrel::session
