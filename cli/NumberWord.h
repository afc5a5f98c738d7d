#pragma once

#include <optional>
#include <string_view>

namespace tamblet::cli
{
/** The number an option's value holds: decimal or exponent notation with '.' whatever the
    locale, leading blanks and one plus sign allowed, nothing after it; none otherwise. The
    number may be infinite or NaN when the text spells one. */
std::optional<double> readNumber (std::string_view text);
} // namespace tamblet::cli
