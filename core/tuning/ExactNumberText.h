#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vantrel::session
{
/** Where the number at the start of a text stands, as `scanNumberText` found it. */
struct NumberTextScan
{
    std::string_view number;  ///< from the first non-blank byte up to the first that does not continue the number
    std::size_t end = 0;      ///< offset in the text just past `number`
    bool valid = false;       ///< the syntax is complete and the number is at most 1100 bytes long
};

/** Finds the number at the start of a text by JSON number syntax: optional spaces, tabs, LF or CR,
    an optional '-' (no '+'), a single '0' or a digit 1 to 9 followed by digits, optionally '.'
    and at least one digit, optionally 'e' or 'E', an optional sign and at least one digit.
    The scan stops at the first byte that does not continue the number, so "01" gives a valid
    "0" that ends before the '1'. Pure; allocates nothing. */
NumberTextScan scanNumberText (std::string_view text) noexcept;

/** The double nearest to the decimal value of one whole number text (ties to the even
    neighbour), computed with exact integer arithmetic so that every machine gives the same bits.
    Nothing when the text is not exactly one valid number, its decimal exponent lies outside
    -1200..400, or the value is 2^1024 or more after rounding or below 2^-1075: it never becomes
    an infinity and is never flushed to zero. Pure; allocates nothing. */
std::optional<double> numberTextToDouble (std::string_view number) noexcept;

/** The number that a whole text holds, as the settings documents accept a number written as a
    string: blanks may lead, the number must run to the very end of the text and must convert. */
std::optional<double> numberOfText (std::string_view text) noexcept;
} // namespace vantrel::session
