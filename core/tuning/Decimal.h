#pragma once

#include <cstdint>

namespace vantrel::session
{
/** An exact decimal as written in a document: mantissa / 10^scale. Converted to floating point
    only at the point of use, so comparisons and steps are exact. */
struct Decimal
{
    std::int64_t mantissa = 0;
    std::uint8_t scale = 0;      ///< digits after the point
    bool negativeZero = false;   ///< written with a minus sign and only zero digits

    /** Scale 1..9, |mantissa| ≤ 2^53, and the negative-zero flag only on a zero mantissa: such a
        decimal converts to a double by one correctly rounded division. */
    bool isExact() const noexcept;

    /** mantissa / 10^scale for an exact decimal; −0.0 for a negative zero; NaN otherwise. */
    double toDouble() const noexcept;

    /** −1, 0 or 1; exact, so 0.5 and 0.50 compare equal. */
    static int compare (const Decimal& a, const Decimal& b) noexcept;

    /** True when (value − origin) is a whole multiple of step, all brought to one scale. */
    static bool isOnStep (const Decimal& value, const Decimal& origin, const Decimal& step) noexcept;
};
} // namespace vantrel::session
