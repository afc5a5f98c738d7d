#pragma once

#include <string>
#include <string_view>

namespace vantrel::session
{
// The TOML texts the reports are made of. Whatever bytes they are given, the result is TOML
// that a strict reader accepts, so no file name or caller text can break a report or add keys.

/** `text` as a TOML basic string, quotes included, escaped as config::appendTomlEscape does with
    tabs escaped too: backspace, tab, line feed, form feed and carriage return become \b, \t, \n,
    \f and \r; other control bytes and 0x7F become \u00xx (lower-case hex); a quote and a
    backslash are escaped. Valid UTF-8 is copied unchanged; every byte run that is not valid UTF-8
    (a stray byte, a cut, overlong or surrogate sequence) becomes one U+FFFD. */
std::string tomlString (std::string_view text);

/** A TOML float with at most two decimals and at least one: 12.5, 3.0, -14.0, 0.13, never -0.00.
    Halves round away from zero. NaN and infinities give nan, inf and -inf; a magnitude from 1e15
    on, where hundredths mean nothing, is written in the shortest exponent form (1e+15). */
std::string tomlNumber (double value);

/** `text` made fit for a TOML comment: control characters other than tab and invalid UTF-8
    become U+FFFD, so a line break cannot end the comment early. */
std::string tomlCommentText (std::string_view text);

/** Whether `text` is a TOML offset date-time that readers accept, such as
    2024-05-01T12:34:56.789+02:00 or 2024-05-01T10:34:56Z: a real calendar day of a year from
    0001, a time with seconds up to 59 and an optional fraction, and an offset under 24 hours. */
bool isTomlOffsetDateTime (std::string_view text) noexcept;
} // namespace vantrel::session
