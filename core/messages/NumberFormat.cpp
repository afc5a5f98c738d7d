#include "core/messages/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vantrel::session
{
namespace
{
// The texts are written with std::to_chars rather than printf: printf's decimal point follows the
// process locale, which the GUI toolkit may switch on another thread. With a precision, to_chars
// rounds the exact binary value to nearest, ties to even, and so gives the digits printf gives in
// the C locale.

// A double's exact decimal expansion ends within 1074 fraction digits: past them every digit is
// 0, so more decimals are zeros that no rounding reaches.
constexpr int exactFractionDigits = 1074;
constexpr int largestIntegerDigits = 309;
// printf's precision when the one given is negative.
constexpr int defaultPrecision = 6;
constexpr std::size_t longestText = 63;

// "%.*f" of the value, at most `limit` characters of it.
std::string fixedText (double value, int decimals, std::size_t limit)
{
    if (decimals < 0)
        decimals = defaultPrecision;
    const int exact = std::min (decimals, exactFractionDigits);
    char text[2 + largestIntegerDigits + 1 + exactFractionDigits];
    const auto written = std::to_chars (text, text + sizeof text, value, std::chars_format::fixed, exact);
    std::string out (text, written.ec == std::errc() ? written.ptr : text);
    if (decimals > exact && std::isfinite (value))
        out.append (std::min (static_cast<std::size_t> (decimals - exact), limit), '0');
    if (out.size() > limit)
        out.resize (limit);
    return out;
}

// Only asked for magnitudes below 1, whose text is a sign, "0." and the decimals.
bool printsAsZero (double value, int decimals)
{
    if (decimals > 390)
        return false;
    return fixedText (value, decimals, 400).find_first_not_of ("-0.") == std::string::npos;
}

// Below half a unit of the last place a value prints as zero, so it is made +0.0 to lose its
// minus. Between half a unit and one unit rounding may still give zero (exactly half rounds to
// even, and 10^-d is not exact in binary), so there the printed digits decide.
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

// The pattern as printf would print it with the precision and the value: its one number
// conversion is "%.*f", with the flags "+" (a sign always) or " " (a space for no minus); "%%" is
// a percent sign; anything else is written as it stands.
std::string printed (const char* pattern, int decimals, double value)
{
    std::string text;
    for (const char* p = pattern; *p != '\0' && text.size() < longestText; ++p)
    {
        if (*p != '%')
        {
            text += *p;
            continue;
        }
        if (p[1] == '%')
        {
            text += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        bool plus = false, space = false;
        for (; *q == '+' || *q == ' '; ++q)
            (*q == '+' ? plus : space) = true;
        if (q[0] == '.' && q[1] == '*' && q[2] == 'f')
        {
            if (! std::signbit (value) && (plus || space))
                text += plus ? '+' : ' ';
            text += fixedText (value, decimals, longestText);
            p = q + 2;
            continue;
        }
        text += *p;
    }
    if (text.size() > longestText)
        text.resize (longestText);
    return text;
}

void appendInteger (std::string& text, long long value, int minimumDigits = 1)
{
    char digits[24];
    const auto written = std::to_chars (digits, digits + sizeof digits, value);
    const auto count = static_cast<int> (written.ptr - digits);
    if (count < minimumDigits)
        text.append (static_cast<std::size_t> (minimumDigits - count), '0');
    text.append (digits, written.ptr);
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
    std::string khz = fixedText (sampleRateHz / 1000.0, 1, 31);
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
    std::string text = s < 0 ? "-" : "";
    if (s < 0)
        s = -s;

    if (s < 3600)
        appendInteger (text, s / 60);
    else
    {
        appendInteger (text, s / 3600);
        text += ':';
        appendInteger (text, s / 60 - (s / 3600) * 60, 2);
    }
    text += ':';
    appendInteger (text, s % 60, 2);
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
