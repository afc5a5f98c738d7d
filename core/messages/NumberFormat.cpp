#include "core/messages/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace vantrel::session
{
namespace
{
// Only asked for magnitudes below 1, whose text is a sign, "0." and the decimals.
bool printsAsZero (double value, int decimals)
{
    char text[400];
    if (decimals > 390 || std::snprintf (text, sizeof text, "%.*f", decimals, value) < 0)
        return false;
    return std::string_view (text).find_first_not_of ("-0.") == std::string_view::npos;
}

// Below half a unit of the last place a value prints as zero, so it is made +0.0 to lose its
// minus. Between half a unit and one unit printf may still round to zero (exactly half rounds
// to even, and 10^-d is not exact in binary), so there printf itself decides.
double withoutSignedZero (double value, int decimals)
{
    const double unit = std::pow (10.0, -decimals);
    const double magnitude = std::fabs (value);
    if (0.5 * unit > magnitude)
        return 0.0;
    if (decimals >= 0 && magnitude < unit && printsAsZero (value, decimals))
        return 0.0;
    return value;
}

std::string printed (const char* pattern, int decimals, double value)
{
    char text[64];
    if (std::snprintf (text, sizeof text, pattern, decimals, value) < 0)
        return {};
    return text;
}
} // namespace

std::string formatWith (const char* pattern, int decimals, double value)
{
    return printed (pattern, decimals, withoutSignedZero (value, decimals));
}

std::string formatFixed (double value, int decimals)
{
    return formatWith ("%.*f", decimals, value);
}

std::string formatSigned (double value, int decimals)
{
    const double shown = withoutSignedZero (value, decimals);
    if (shown == 0.0)
        return formatFixed (0.0, decimals);
    return printed ("%+.*f", decimals, shown);
}

std::string formatReading (std::optional<double> value, int decimals)
{
    return value.has_value() ? formatFixed (*value, decimals) : std::string ("n/a");
}

std::string formatKhz (double sampleRateHz)
{
    char text[32];
    if (std::snprintf (text, sizeof text, "%.1f", sampleRateHz / 1000.0) < 0)
        return " kHz";
    std::string khz (text);
    if (khz.size() > 2 && khz.ends_with (".0"))
        khz.resize (khz.size() - 2);
    return khz + " kHz";
}

std::string formatDuration (double seconds)
{
    // llrint has no defined result for NaN, infinities or values outside the 64-bit range.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (! (std::fabs (seconds) < twoTo63))
        return "n/a";

    long long s = std::llrint (seconds);
    const char* sign = s < 0 ? "-" : "";
    if (s < 0)
        s = -s;

    char text[64];
    if (s < 3600)
        std::snprintf (text, sizeof text, "%s%lld:%02lld", sign, s / 60, s % 60);
    else
        std::snprintf (text, sizeof text, "%s%lld:%02lld:%02lld", sign, s / 3600, s / 60 - (s / 3600) * 60,
                       s % 60);
    return text;
}

std::string channelsText (int channels)
{
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    return std::to_string (channels) + " channels";
}
} // namespace vantrel::session
