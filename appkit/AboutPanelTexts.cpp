/*
 * Turns a packed UTC build number into readable local time, and free text into a slug. The build
 * time is split into decimal fields, checked, converted to seconds since 1970, shifted by an
 * offset the caller's function supplies and split into fields again. The calendar arithmetic works
 * on plain integers, so only the offset lookup depends on the system's time zone. The functions
 * share no state.
 */
#include "appkit/AboutPanel.h"

#include <cmath>
#include <cstdlib>

// The panel's texts that stand alone: the build time in local time and the query slugs.
namespace vantrel::appkit
{
namespace
{
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

std::int64_t daysFromCivil (int year, int month, int day)
{
    // Howard Hinnant's days-from-civil: whole days from 1970-01-01 in the proleptic Gregorian calendar.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years count from March here, so the leap day comes last and no month length depends on it.
    // For 2024-03-01, era is 5, yoe 24, doy 0 and doe 8766, which gives 5 * 146097 + 8766 - 719468
    // = 19783 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t> (era) * 146097 + doe - 719468;
}

struct CivilTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// The inverse of daysFromCivil, with the time of day down to the minute; leftover seconds are
// dropped.
CivilTime civilFromSeconds (std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t inDay = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day 0 and -1 s,
    // corrected to day -1 and 86399 s, which is 1969-12-31 23:59.
    if (inDay < 0)
    {
        inDay += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<int> (z - era * 146097);
    // Takes out the leap days counted so far in the era before dividing by 365; otherwise the last
    // days of a cycle would fall into the next year.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<int> (yoe + era * 400) + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<int> (inDay / 3600);
    t.minute = static_cast<int> (inDay % 3600 / 60);
    return t;
}

// The month indexes the table directly, so it must be 1 to 12; buildTimeText tests that earlier in
// the same condition.
int daysInMonth (int year, int month)
{
    static constexpr int days[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

juce::String twoDigits (int n) { return juce::String (n).paddedLeft ('0', 2); }

/** "UTC", "UTC+1", "UTC-3:30": whole hours, minutes only when there are some. */
juce::String offsetText (int offsetSeconds)
{
    // Rounded on the absolute value so that both signs round alike: 20700 s gives 345 minutes and
    // "UTC+5:45", while 20 s gives plain "UTC".
    const int minutes = static_cast<int> (std::lround (std::abs (offsetSeconds) / 60.0));
    if (minutes == 0)
        return "UTC";
    juce::String text ("UTC");
    text << (offsetSeconds < 0 ? "-" : "+") << minutes / 60;
    if (minutes % 60 != 0)
        text << ":" << twoDigits (minutes % 60);
    return text;
}
} // namespace

// Reads the number as fourteen digits, YYYYMMDDhhmmss in UTC. Zero gives an empty text, and a
// number of another length or with an impossible field is returned as its plain digits. With an
// offset of 3600, 20240301233000 becomes "2024-03-02 00:30 (UTC+1)".
juce::String buildTimeText (std::int64_t buildTime, const std::function<int (std::int64_t utcSeconds)>& utcOffsetAt)
{
    if (buildTime == 0)
        return {};
    const juce::String plain (buildTime);
    if (buildTime < 10'000'000'000'000 || buildTime > 99'999'999'999'999)
        return plain;
    const auto year = static_cast<int> (buildTime / 10'000'000'000);
    const auto month = static_cast<int> (buildTime / 100'000'000 % 100);
    const auto day = static_cast<int> (buildTime / 1'000'000 % 100);
    const auto hour = static_cast<int> (buildTime / 10'000 % 100);
    const auto minute = static_cast<int> (buildTime / 100 % 100);
    const auto second = static_cast<int> (buildTime % 100);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth (year, month) || hour > 23 || minute > 59 || second > 59)
        return plain;

    const std::int64_t utc = daysFromCivil (year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // The offset is asked for at the build's own moment, not for now, so daylight saving follows
    // the build date. An empty function means UTC.
    const int offset = utcOffsetAt ? utcOffsetAt (utc) : 0;
    const auto local = civilFromSeconds (utc + offset);
    return juce::String (local.year).paddedLeft ('0', 4) + "-" + twoDigits (local.month) + "-" + twoDigits (local.day) + " "
           + twoDigits (local.hour) + ":" + twoDigits (local.minute) + " (" + offsetText (offset) + ")";
}

int localUtcOffset (std::int64_t utcSeconds)
{
    // The local fields of the moment read back as if they were UTC differ from it by the offset.
    const juce::Time moment (utcSeconds * 1000);
    // Both getMonth and this constructor count months from 0, so the month passes through
    // unchanged; the final false makes the fields read as UTC. In a zone two hours ahead, 10:00
    // UTC comes back as 12:00, giving 7200.
    const juce::Time fieldsAsUtc (moment.getYear(), moment.getMonth(), moment.getDayOfMonth(), moment.getHours(),
                                  moment.getMinutes(), moment.getSeconds(), 0, false);
    return static_cast<int> ((fieldsAsUtc.toMilliseconds() - moment.toMilliseconds()) / 1000);
}

// Keeps ASCII letters, digits and single inner hyphens, and drops everything else, spaces
// included: "--A b--C-" becomes "ab-c". The result can be empty.
juce::String slugOf (const juce::String& text)
{
    juce::String out;
    const auto lower = text.toLowerCase();
    for (auto p = lower.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '-')
        {
            if (out.isNotEmpty() && ! out.endsWithChar ('-'))
                out += "-";
        }
        else if ((c >= 'a' && c <= 'z') || isAsciiDigit (c))
            out += juce::String::charToString (c);
    }
    // Runs were already collapsed, so at most one hyphen can be left at the end.
    return out.endsWithChar ('-') ? out.dropLastCharacters (1) : out;
}
} // namespace vantrel::appkit
