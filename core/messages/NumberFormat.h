#pragma once

#include <optional>
#include <string>

namespace vantrel::session
{
// The short numbers of the reports and screens: plain English, C locale, "." as the decimal
// point and no digit grouping, whatever the user's language. Localised numbers inside messages
// go through the message catalogue instead.

/** Prints `value` as printf would with a pattern that takes the precision and then a double
    ("%.*f", "%+.*f dB"), but in no locale: the pattern's number is its "%.*f" (flags "+" and " "
    allowed), "%%" is a percent sign, and the rest is written as it stands. A value that prints as
    zero at `decimals` places is printed as +0.0, so no "-0.0" appears. The text is cut at 63
    characters. */
std::string formatWith (const char* pattern, int decimals, double value);

/** `value` with `decimals` digits after the point, never a negative zero ("0.0", not "-0.0"). */
std::string formatFixed (double value, int decimals);

/** `value` with an explicit "+" or "-", except a value that prints as zero, which has no sign. */
std::string formatSigned (double value, int decimals);

/** `formatFixed` of a present reading, printed as it is (even when not finite); "n/a" when absent. */
std::string formatReading (std::optional<double> value, int decimals);

/** A sample rate in kHz with one decimal, a trailing ".0" dropped: "44.1 kHz", "48 kHz". */
std::string formatKhz (double sampleRateHz);

/** Seconds, rounded to whole ones half to even, as m:ss below an hour and h:mm:ss from one.
    A negative duration prints as "-" and the form of its magnitude; NaN, infinities and
    durations beyond 2^63 s give "n/a". */
std::string formatDuration (double seconds);

/** "mono" for 1, "stereo" for 2, else the count and " channels" ("6 channels", "0 channels"). */
std::string channelsText (int channels);
} // namespace vantrel::session
