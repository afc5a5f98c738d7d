#include "core/messages/TomlText.h"

#include "core/messages/NumberFormat.h"
#include "core/tuning/TomlEscape.h"

#include <charconv>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// A report escapes tabs too, so that none stands in its values, and keeps the lower-case hex its
// readers have always seen.
constexpr config::TomlEscapeForm reportEscapes { .escapeTab = true, .lowerCaseHex = true };

// One step through UTF-8 text: the length of the well-formed sequence at its start, or of the
// ill-formed start that counts as one replaced unit (the lead byte and the continuation bytes that
// still fitted, the Unicode standard's maximal subpart). The second byte's range rules out
// overlong forms, surrogates and code points above U+10FFFF.
struct Utf8Step
{
    std::size_t length;
    bool valid;
};

Utf8Step nextSequence (std::string_view text) noexcept
{
    const auto byte = [&text] (std::size_t i) { return static_cast<unsigned char> (text[i]); };
    const unsigned char lead = byte (0);
    if (lead < 0x80)
        return { 1, true };

    std::size_t needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        needed = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        needed = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        needed = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return { 1, false };

    std::size_t got = 1;
    while (got < needed && got < text.size())
    {
        const unsigned char c = byte (got);
        if (c < (got == 1 ? low : 0x80) || c > (got == 1 ? high : 0xBF))
            break;
        ++got;
    }
    return { got, got == needed };
}

bool isControl (unsigned char c) noexcept
{
    return c < 0x20 || c == 0x7F;
}

// Copies `text`, valid UTF-8 unchanged and each invalid run as U+FFFD; `ascii` writes every
// one-byte character.
template <typename AsciiWriter>
void copyUtf8 (std::string& out, std::string_view text, AsciiWriter&& ascii)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const Utf8Step step = nextSequence (text.substr (i));
        if (! step.valid)
            out.append (replacementCharacter);
        else if (step.length == 1)
            ascii (out, static_cast<unsigned char> (text[i]));
        else
            out.append (text.substr (i, step.length));
        i += step.length;
    }
}

int digitsAt (std::string_view text, std::size_t at, std::size_t count) noexcept
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int daysInMonth (int year, int month) noexcept
{
    constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
} // namespace

std::string tomlString (std::string_view text)
{
    std::string out;
    out.reserve (text.size() + 2);
    out += '"';
    copyUtf8 (out, text, [] (std::string& o, unsigned char c) { config::appendTomlEscape (o, c, reportEscapes); });
    out += '"';
    return out;
}

std::string tomlNumber (double value)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value > 0 ? "inf" : "-inf";

    // From 1e15 on a double has no hundredths left to show, and far beyond it "%.2f" would be
    // cut at 63 characters and lose its point; the exponent form keeps the value a float.
    if (std::fabs (value) >= 1e15)
    {
        char text[32];
        const auto written = std::to_chars (text, text + sizeof text, value, std::chars_format::scientific);
        return std::string (text, written.ptr);
    }

    std::string t = formatFixed (std::round (value * 100.0) / 100.0, 2);
    while (t.size() > 1 && t.back() == '0' && t[t.size() - 2] != '.')
        t.pop_back();
    return t;
}

std::string tomlCommentText (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    copyUtf8 (out, text, [] (std::string& o, unsigned char c) {
        if (isControl (c) && c != '\t')
            o.append (replacementCharacter);
        else
            o += static_cast<char> (c);
    });
    return out;
}

bool isTomlOffsetDateTime (std::string_view text) noexcept
{
    // YYYY-MM-DDTHH:MM:SS, then an optional fraction, then Z or +HH:MM / -HH:MM.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':')
        return false;
    const char separator = text[10];
    if (separator != 'T' && separator != 't' && separator != ' ')
        return false;

    const int year = digitsAt (text, 0, 4), month = digitsAt (text, 5, 2), day = digitsAt (text, 8, 2);
    const int hour = digitsAt (text, 11, 2), minute = digitsAt (text, 14, 2), second = digitsAt (text, 17, 2);
    // Year 0 and a leap second are valid TOML, yet common readers (Python's among them) refuse them.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth (year, month))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;

    std::size_t at = 19;
    if (text[at] == '.')
    {
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == first)
            return false;
    }

    const std::string_view offset = text.substr (at);
    if (offset == "Z" || offset == "z")
        return true;
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':')
        return false;
    const int offsetHours = digitsAt (offset, 1, 2), offsetMinutes = digitsAt (offset, 4, 2);
    return offsetHours >= 0 && offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59;
}
} // namespace vantrel::session
