#include "brimvale/screens/ClockText.h"

#include <gtest/gtest.h>

#include <cmath>

using tamblet::brimvale::clockText;

namespace
{
struct ClockCase
{
    double seconds;
    int decimals;
    const char* expected;
};
} // namespace

// Whole seconds read m:ss below an hour and h:mm:ss from one; with decimals the seconds are cut
// (not rounded) and the minutes never roll over into hours.
TEST (ClockText, WholeSecondsAndCutDecimals)
{
    const ClockCase cases[] = {
        { 0.0, 0, "0:00" },        { 65.3, 0, "1:05" },      { 59.999, 0, "0:59" },   { 180.0, 0, "3:00" },
        { 3725.0, 0, "1:02:05" },  { 61.5, 1, "1:01.5" },    { 65.3, 1, "1:05.3" },   { 5.5, 1, "0:05.5" },
        { 59.96, 1, "0:59.9" },    { 1.2 + 1e-7, 1, "0:01.2" }, { 3725.25, 2, "62:05.25" }, { 0.015, 3, "0:00.015" },
        { -3.0, 0, "0:00" },       { -3.0, 1, "0:00.0" },    { std::nan (""), 0, "0:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (clockText (c.seconds, c.decimals), juce::String (c.expected)) << c.seconds << " at " << c.decimals;
}

// A damaged length far beyond any track still reads as a clock: no minus sign, and minutes and
// seconds each below 60.
TEST (ClockText, AnAbsurdTimeStillReadsAsAClock)
{
    for (const double seconds : { 1.0e19, 1.0e30, 1.0e300 })
        for (const int decimals : { 0, 1, 3 })
        {
            const auto text = clockText (seconds, decimals);
            EXPECT_FALSE (text.containsChar ('-')) << text;
            juce::StringArray parts;
            parts.addTokens (text, ":", {});
            ASSERT_GE (parts.size(), 2) << text;
            for (int i = 1; i < parts.size(); ++i)
            {
                EXPECT_LT (parts[i].getDoubleValue(), 60.0) << text;
                EXPECT_GE (parts[i].getDoubleValue(), 0.0) << text;
            }
        }
}
