/*
 * Checks the text that the number formatters give, from plain fixed decimals to kHz figures,
 * durations and channel counts. Three rules recur: a value that rounds to zero is written without
 * a sign, digits follow printf's rounding of the stored binary value, and overlong text is cut
 * instead of overflowing. Most tests loop over a table of value and expected text, while one
 * compares the fixed form with snprintf over thousands of value and precision pairs. The tests
 * share no state apart from constants, so their order does not matter.
 */
#include "core/messages/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double quietNan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One table row for the tests below. The kHz and duration tables leave decimals at 0 because the
// functions they check take the value alone.
struct FixedCase
{
    double value;
    int decimals;
    const char* text;
};
} // namespace

TEST (NumberFormat, FixedNeverPrintsMinusZero)
{
    // The sign depends on the rounded text, not on the value: -0.04 at one decimal becomes 0.0 and
    // loses its minus, while -0.06 becomes -0.1 and keeps it. Exact ties go to the even digit, so
    // 2.5 gives 2 and -1.5 gives -2. The -0.05 row is no tie: the nearest double lies slightly
    // farther from zero, so it rounds to -0.1.
    const FixedCase cases[] = {
        { -0.04, 1, "0.0" },  { -0.06, 1, "-0.1" }, { -0.0, 1, "0.0" },   { -0.0, 0, "0" },
        { -0.004, 2, "0.00" }, { -0.5, 0, "0" },    { -1.5, 0, "-2" },    { 2.5, 0, "2" },
        { -0.05, 1, "-0.1" },  { 1234.5678, 2, "1234.57" }, { 1e6, 0, "1000000" }, { 3.0, 3, "3.000" },
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ (formatFixed (c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
}

TEST (NumberFormat, FixedNearTheCutLetsPrintfRound)
{
    // Half of 10^-7 is the double 5e-8, which lies just below the decimal 5e-8: it is not below
    // half a unit, yet printf rounds it to zero, and its minus must still go.
    ASSERT_EQ (0.5 * std::pow (10.0, -7), 5e-8);
    EXPECT_EQ (formatFixed (-5e-8, 7), "0.0000000");
    EXPECT_EQ (formatSigned (5e-8, 7), "0.0000000");
    // The next double above 5e-8 is past the half, so it rounds to one unit in the last place and
    // its minus has to stay.
    EXPECT_EQ (formatFixed (-std::nextafter (5e-8, 1.0), 7), "-0.0000001");
}

TEST (NumberFormat, WithAppliesThePatternAndTheZeroRule)
{
    EXPECT_EQ (formatWith ("%.*f dB", 1, -0.04), "0.0 dB");
    EXPECT_EQ (formatWith ("%.*f LU", 2, -1.005), "-1.00 LU"); // -1.005 is -1.00499... in binary
    EXPECT_EQ (formatWith ("[%.*f]", 0, 7.6), "[8]");
}

// The test process runs in the C locale, where printf is the reference for the digits.
TEST (NumberFormat, FixedGivesPrintfsDigitsWithoutItsLocale)
{
    // A fixed seed lets a failing value come up again on the next run.
    std::mt19937_64 random (20261);
    // The picked values cover exact ties (0.125, 2.5), decimals whose double lies just beside a
    // tie (2.675, 1.005), and both ends of the range: the smallest subnormal and the largest
    // finite double.
    std::vector<double> values { 0.125, 2.675, 1.005, 0.5, 1.5, 2.5, -2.5, 1e-7, 123456.789, 5e-324,
                                 std::numeric_limits<double>::max(), 0.1 + 0.2, 44.1, -70.25, 1e21, 9.995 };
    std::uniform_real_distribution<double> exponent (-12.0, 15.0);
    // Drawing the exponent instead of the value spreads the magnitudes evenly from 10^-12 to
    // 10^15; a uniform draw of the value would leave almost no small numbers.
    for (int i = 0; i < 2000; ++i)
        values.push_back ((random() % 2 == 0 ? 1.0 : -1.0) * std::pow (10.0, exponent (random)));
    for (double v : values)
        for (int decimals = 0; decimals <= 12; ++decimals)
        {
            // The buffer keeps 63 characters and the terminator, the same cut as the formatter's.
            // The largest double has 309 integer digits, so its row compares two cut texts.
            char text[64];
            std::snprintf (text, sizeof text, "%.*f", decimals, v);
            std::string expected = text;
            // A value that prints as zero loses its minus; printf keeps it.
            const bool zero = expected.find_first_not_of ("-0.") == std::string::npos;
            if (zero && expected[0] == '-')
                expected.erase (0, 1);
            ASSERT_EQ (formatFixed (v, decimals), expected) << v << " at " << decimals;
            // For a zero, "%+" makes printf write +0.0 or -0.0, so it is no reference for the zero
            // rule and the signed pattern is compared for other values.
            if (! zero)
            {
                std::snprintf (text, sizeof text, "%+.*f dB", decimals, v);
                ASSERT_EQ (formatWith ("%+.*f dB", decimals, v), text) << v << " at " << decimals;
            }
        }
}

TEST (NumberFormat, WithWritesPercentSignsAndUnknownConversionsAsText)
{
    EXPECT_EQ (formatWith ("%.*f%%", 1, 12.34), "12.3%");
    // The space flag holds the place of a plus: 2.0 gets a leading space, while -2.0 has its minus
    // there and gets none.
    EXPECT_EQ (formatWith ("% .*f", 1, 2.0), " 2.0");
    EXPECT_EQ (formatWith ("% .*f", 1, -2.0), "-2.0");
    // The "%d" is copied as it stands and takes no argument, so the value still reaches the "%.*f"
    // after it.
    EXPECT_EQ (formatWith ("%d <%.*f>", 0, 2.0), "%d <2>");
}

TEST (NumberFormat, LongTextIsCutAt63Characters)
{
    // 1e300 has 301 integer digits, so the cut falls long before the decimal point and none is
    // found in the text.
    const std::string text = formatFixed (1e300, 2);
    ASSERT_EQ (text.size(), 63u);
    EXPECT_EQ (text.substr (0, 4), "1000");
    EXPECT_EQ (text.find ('.'), std::string::npos);
    EXPECT_EQ (formatWith ("%.*f", 200, 1.0).size(), 63u);
    // The two characters of "1." and 61 zeros make up the 63, so even a precision of two thousand
    // million costs no more than the cut text.
    EXPECT_EQ (formatFixed (1.0, 2000000000), "1." + std::string (61, '0'));
    EXPECT_EQ (formatFixed (5e-324, 1100).substr (0, 5), "0.000");
}

TEST (NumberFormat, SignedShowsASignExceptOnZero)
{
    // The plus is decided after rounding too: 0.06 at one decimal is +0.1, but 0.04 is a bare 0.0.
    // At no decimals 0.5 is a tie that goes to the even 0, so it has no sign either.
    const FixedCase cases[] = {
        { 0.04, 1, "0.0" },  { -0.04, 1, "0.0" }, { 0.06, 1, "+0.1" }, { -1.26, 1, "-1.3" },
        { 0.0, 2, "0.00" },  { -0.0, 1, "0.0" },  { 0.5, 0, "0" },     { -0.5, 0, "0" },
        { 3.0, 0, "+3" },    { -12.25, 2, "-12.25" }, { infinity, 1, "+inf" },
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ (formatSigned (c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
}

TEST (NumberFormat, SignedNanKeepsASign)
{
    // Which sign a NaN shows depends on its sign bit and the platform, so either is accepted, but
    // one must be there.
    const std::string text = formatSigned (quietNan, 1);
    ASSERT_FALSE (text.empty());
    EXPECT_TRUE (text[0] == '+' || text[0] == '-') << text;
    EXPECT_NE (text.find ("nan"), std::string::npos) << text;
}

TEST (NumberFormat, ReadingIsNaWhenAbsentAndPrintedAsItIsWhenPresent)
{
    // With no value the precision plays no part. An infinity counts as present and is written as
    // -inf below, not as n/a.
    for (int decimals : { 0, 1, 5 })
        EXPECT_EQ (formatReading (std::nullopt, decimals), "n/a");
    EXPECT_EQ (formatReading (-23.04, 1), "-23.0");
    EXPECT_EQ (formatReading (-0.04, 1), "0.0");
    EXPECT_EQ (formatReading (-infinity, 1), "-inf");
}

TEST (NumberFormat, KhzDropsATrailingPointZero)
{
    // The value is in Hz and is shown in thousands with one decimal: 44099.9 is 44.0999 and gives
    // 44.1, and 48000 is 48.0, whose ".0" is dropped. 22050 gives 22.1 because the double for
    // 22.05 lies just above the tie.
    const FixedCase cases[] = {
        { 44100.0, 0, "44.1 kHz" }, { 48000.0, 0, "48 kHz" },    { 88200.0, 0, "88.2 kHz" },
        { 8000.0, 0, "8 kHz" },     { 0.0, 0, "0 kHz" },        { 44099.9, 0, "44.1 kHz" },
        { 96000.0, 0, "96 kHz" },   { 176400.0, 0, "176.4 kHz" }, { 22050.0, 0, "22.1 kHz" },
        { 100.0, 0, "0.1 kHz" },
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ (formatKhz (c.value), c.text) << c.value;
}

TEST (NumberFormat, KhzOfAHugeRateIsCutNotOverflowed)
{
    const std::string text = formatKhz (1e300);
    // The number alone is cut, to 31 characters, and the four of " kHz" are added after it, so the
    // unit survives.
    EXPECT_EQ (text.size(), 31u + 4u);
    EXPECT_TRUE (text.ends_with (" kHz"));
}

TEST (NumberFormat, DurationRoundsHalfToEvenAndTakesTheHourFormFrom3600)
{
    // Rounding to whole seconds comes before the split into fields: 59.5 becomes 60 and shows
    // 1:00, never 0:60, and 3599.6 becomes 3600 and takes the hour form. Ties go to the even
    // second, so 2.5 shows 2 and 60.5 shows 60. Hours have no upper limit of two digits, as
    // 100:00:00 shows.
    const FixedCase cases[] = {
        { 0.0, 0, "0:00" },       { 2.5, 0, "0:02" },       { 59.4, 0, "0:59" },    { 59.5, 0, "1:00" },
        { 60.5, 0, "1:00" },      { 61.0, 0, "1:01" },      { 3599.4, 0, "59:59" }, { 3599.6, 0, "1:00:00" },
        { 3600.0, 0, "1:00:00" }, { 3725.0, 0, "1:02:05" }, { 36000.0, 0, "10:00:00" },
        { 360000.0, 0, "100:00:00" },
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ (formatDuration (c.value), c.text) << c.value;
}

TEST (NumberFormat, DurationOutsideTheClockIsSignedOrNa)
{
    // The minus stands once, before the whole clock, and the fields are those of the magnitude.
    // -0.4 rounds to zero seconds and has no minus.
    EXPECT_EQ (formatDuration (-61.0), "-1:01");
    EXPECT_EQ (formatDuration (-3725.0), "-1:02:05");
    EXPECT_EQ (formatDuration (-0.4), "0:00");
    // 1e19 is beyond a signed 64-bit count, and the last value is -2^63, whose magnitude does not
    // fit one either.
    for (double v : { quietNan, infinity, -infinity, 1e19, -9223372036854775808.0 })
        EXPECT_EQ (formatDuration (v), "n/a") << v;
}

TEST (NumberFormat, ChannelsAreWordsForMonoAndStereo)
{
    EXPECT_EQ (channelsText (1), "mono");
    EXPECT_EQ (channelsText (2), "stereo");
    EXPECT_EQ (channelsText (3), "3 channels");
    EXPECT_EQ (channelsText (6), "6 channels");
    // Zero and negative counts are written as given, in the plural form.
    EXPECT_EQ (channelsText (0), "0 channels");
    EXPECT_EQ (channelsText (-1), "-1 channels");
}
