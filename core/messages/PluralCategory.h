#pragma once

#include "core/messages/EngineMessage.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** A CLDR cardinal plural category; the numbers index the catalogue's category names. The rules
    of the twelve languages never yield zero or two. */
enum class PluralCategory : std::uint8_t
{
    zero = 0,
    one = 1,
    two = 2,
    few = 3,
    many = 4,
    other = 5
};

/** The category of a shown number in a language (the catalogue's language index) by the CLDR
    cardinal rules, from its integer digits and its fraction digits (trailing zeros count: 1.0
    is not 1). Languages 12 and above have only `other`. */
PluralCategory pluralCategory (std::uint8_t language, std::string_view integer, std::string_view fraction) noexcept;

/** The category of an argument as it will be shown: a number from its digits at its decimals, an
    integer from its digits; any other kind, or a number that cannot be shown, is `other`. */
PluralCategory pluralCategoryOf (const MessageArg& argument, std::uint8_t language) noexcept;
} // namespace vantrel::session
