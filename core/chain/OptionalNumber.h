#pragma once

#include <cstdint>

namespace vantrel::session
{
/** A number that may be absent: a value followed by its present flag. */
struct OptionalNumber
{
    double value = 0.0;
    bool present = false;
};

/** A switch, curve or mode that may be absent. */
struct OptionalByte
{
    std::uint8_t value = 0;
    bool present = false;
};

/** A whole-number knob that may be absent. */
struct OptionalInt
{
    std::int32_t value = 0;
    bool present = false;
};
} // namespace vantrel::session
