/*
 * Shortens old mode names inside running text and composes the name of a target from its own
 * loudness and peak figures. The character tests cover ASCII only, so a UTF-8 multibyte character
 * before a name counts as a word boundary.
 */
#include "core/jobs/MasterTexts.h"

#include "core/jobs/TargetTables.h"
#include "core/messages/NumberFormat.h"

#include <cmath>
#include <cstdint>

namespace vantrel::session
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit (char c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/** A figure in tenths: "−14", "−9.5", "0". */
std::string tenthsText (double value)
{
    // Beyond 10^15 tenths stop being whole numbers a double holds exactly.
    if (! std::isfinite (value) || std::fabs (value) > 1.0e14)
        return "\xE2\x80\x94";
    // Working in whole tenths keeps sign and digits apart: -9.54 becomes -95, then a minus, 9 and
    // 5. A value of -0.04 rounds to negative zero, which is not below 0.0, so it reads "0" without
    // a minus.
    const double tenths = std::round (value * 10.0);
    const auto magnitude = static_cast<std::uint64_t> (std::fabs (tenths));
    std::string text = tenths < 0.0 ? "\xE2\x88\x92" : "";
    text += formatFixed (static_cast<double> (magnitude / 10), 0);
    if (magnitude % 10 != 0)
        text += "." + formatFixed (static_cast<double> (magnitude % 10), 0);
    return text;
}
} // namespace

std::string renameLegacyModes (std::string_view text)
{
    std::string out (text);
    for (std::string_view name : legacyModeNames)
    {
        for (std::size_t at = out.find (name); at != std::string::npos; at = out.find (name, at + 1))
        {
            const std::size_t end = at + name.size();
            const bool startsWord = at == 0 || ! isLetterOrDigit (out[at - 1]);
            // A digit straight after the name, or a point or comma followed by one, means the
            // number continues, as in 4.5, and the name stays. A comma before a space does not
            // block the shortening.
            const bool goesOn = end < out.size()
                                && (isDigit (out[end])
                                    || ((out[end] == '.' || out[end] == ',') && end + 1 < out.size() && isDigit (out[end + 1])));
            // Shortening drops the space and the 4.
            if (startsWord && ! goesOn)
                out.erase (end - 2, 2);
        }
    }
    return out;
}

std::string ownTargetName (double lufs, double dbtp)
{
    return std::string (displayName ("own")) + " " + tenthsText (lufs) + " / " + tenthsText (dbtp);
}
} // namespace vantrel::session
