#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** The digits of a number as a message shows it: integer digits, then fraction digits, in one
    fixed buffer with no point, sign or grouping. Plural forms are chosen from these same digits,
    so a value shown as 1.0 is not "one" where a value shown as 1 is. */
struct DecimalDigits
{
    /** The 309 integer digits of the largest finite double, nine decimals and a carry digit. */
    static constexpr std::size_t capacity = 336;

    std::array<char, capacity> digits;
    /** Integer digits at the start of the buffer; at least one ("0" below 1). */
    std::uint16_t integerCount = 0;
    /** Fraction digits right after them, trailing zeros included. */
    std::uint16_t fractionCount = 0;
    /** A minus is shown: the value is below zero and some shown digit is not 0. */
    bool negative = false;

    /** The integer digits. */
    std::string_view integer() const noexcept { return { digits.data(), integerCount }; }

    /** The fraction digits (empty for no decimals). */
    std::string_view fraction() const noexcept { return { digits.data() + integerCount, fractionCount }; }

    /** True when every shown digit is 0. */
    bool isZero() const noexcept;
};

/** The digits of `value` rounded to `decimals` places, half up on its shortest round-trip
    decimal form rather than on the exact binary value: 0.125 gives 0.13 and 2.675 gives 2.68 at
    two places, as people who read those numbers expect. False, with `out` untouched, for NaN,
    infinities and more than nine decimals. Never allocates. */
bool decimalDigits (double value, int decimals, DecimalDigits& out) noexcept;

/** The digits of the magnitude of `value` (19 for the most negative one), negative when the value
    is below 0, with no fraction digits. */
void integerDigits (std::int64_t value, DecimalDigits& out) noexcept;

/** 0 for +0.0 and -0.0, -1 for any other value with its sign bit set, else 1 (NaN included). */
int signOf (double value) noexcept;
} // namespace vantrel::session
