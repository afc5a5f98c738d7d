#include "dorvel/app/shell/ReportStamp.h"

#include "Checkers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace tamblet::dorvel;

namespace
{
/** The process's time zone set to a POSIX TZ rule for the object's lifetime. */
class TimeZone
{
public:
    explicit TimeZone (const char* rule)
    {
        if (const char* old = std::getenv ("TZ"))
            before = old;
        ::setenv ("TZ", rule, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (before.has_value())
            ::setenv ("TZ", before->c_str(), 1);
        else
            ::unsetenv ("TZ");
        ::tzset();
    }
    TimeZone (const TimeZone&) = delete;
    TimeZone& operator= (const TimeZone&) = delete;

private:
    std::optional<std::string> before;
};

juce::Time utc (int year, int month, int day, int hours, int minutes, int seconds = 0, int millis = 0)
{
    return juce::Time (year, month - 1, day, hours, minutes, seconds, millis, false);
}
} // namespace

// The stamp's app is the product's display name and the program's version; without a
// measurement time it says nothing about one.
TEST (ReportStamp, NamesTheProductAndItsVersion)
{
    vantrel::appkit::ProductCard card;
    card.productName = "Brimvale";
    const auto stamp = reportStamp (card, juce::Time());
    EXPECT_EQ (stamp.app, "Pellory Brimvale 1.0.0");
    EXPECT_EQ (stamp.measured, "");
    EXPECT_EQ (reportStamp (card, utc (2024, 5, 1, 12, 34, 56, 789)).app, "Pellory Brimvale 1.0.0");
}

// The local time carries the offset in force at that instant: around the changes to and from
// summer time too, and for offsets west of Greenwich that are not whole hours. Python's reader
// finds the same instant in each text.
TEST (ReportStamp, TheLocalTimeNamesTheInstant)
{
    const char* europe = "CET-1CEST,M3.5.0,M10.5.0/3";
    struct Case { const char* zone; juce::Time instant; const char* text; };
    for (const Case& c : { Case { "UTC0", utc (2024, 5, 1, 12, 34, 56, 789), "2024-05-01T12:34:56.789Z" },
                           Case { europe, utc (2024, 1, 15, 12, 0, 0, 5), "2024-01-15T13:00:00.005+01:00" },
                           Case { europe, utc (2024, 3, 31, 0, 30), "2024-03-31T01:30:00.000+01:00" },
                           Case { europe, utc (2024, 3, 31, 1, 30), "2024-03-31T03:30:00.000+02:00" },
                           Case { europe, utc (2024, 10, 27, 0, 30), "2024-10-27T02:30:00.000+02:00" },
                           Case { europe, utc (2024, 10, 27, 1, 30), "2024-10-27T02:30:00.000+01:00" },
                           Case { "<-0330>3:30", utc (2024, 1, 15, 12, 0), "2024-01-15T08:30:00.000-03:30" },
                           Case { "<-0030>0:30", utc (2024, 1, 15, 12, 0, 59, 999), "2024-01-15T11:30:59.999-00:30" } })
    {
        SCOPED_TRACE (c.text);
        const TimeZone zone (c.zone);
        const std::string text = localIsoTime (c.instant);
        EXPECT_EQ (text, c.text);
        if (shellcheck::havePython())
        {
            const char* script = "import sys, datetime\n"
                                 "print(round(datetime.datetime.fromisoformat(sys.argv[1]).timestamp() * 1000), end='')\n";
            EXPECT_EQ (shellcheck::python (script, { juce::String (text) }), std::to_string (c.instant.toMilliseconds()));
        }
    }
}
