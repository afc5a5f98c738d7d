#pragma once

#include <string>
#include <string_view>

namespace vantrel::session
{
/** The legacy mode names that texts stored by earlier versions may hold. */
inline constexpr std::string_view legacyModeNames[] = { "Clean 4", "Dense 4", "Extreme 4", "Nuke 4" };

/** The text with each legacy mode name shortened to today's ("Dense 4" to "Dense") where it
    stands as a word: not after a letter or digit, and not going on with a digit or with "." or
    "," and a digit, so "Dense 45", "Nuke 4.5" and "XNuke 4" stay. */
std::string renameLegacyModes (std::string_view text);

/** The own target's display name with its figures, each rounded to tenths (halves away from
    zero) and written without a zero tenth, negative ones with U+2212: "Own −14 / −1",
    "Own −9.5 / −0.3". A figure that is not finite shows as "—". */
std::string ownTargetName (double lufs, double dbtp);
} // namespace vantrel::session
