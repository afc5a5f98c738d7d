#include "core/messages/DecimalDigits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace vantrel::session;

namespace
{
constexpr double quietNan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

TEST (DecimalDigits, RoundHalfUpOnTheShortestForm)
{
    struct Case
    {
        double value;
        int decimals;
        const char* integer;
        const char* fraction;
        bool negative;
    };
    const Case cases[] = {
        { 999.96, 1, "1000", "0", false },  // the carry reaches the guard digit
        { 0.125, 2, "0", "13", false },     // exactly half in decimal rounds up
        { 2.675, 2, "2", "68", false },     // printf gives 2.67: its binary value is just below
        { 0.0006, 2, "0", "00", false },    // the first dropped digit is past the shown ones
        { 0.05, 1, "0", "1", false },
        { 0.04, 1, "0", "0", false },
        { -0.04, 1, "0", "0", false },      // rounds to zero: no minus
        { -0.0, 0, "0", "", false },
        { -0.06, 1, "0", "1", true },
        { -14.04, 1, "14", "0", true },
        { 1.0, 1, "1", "0", false },
        { 9.5, 0, "10", "", false },
        { 0.5, 0, "1", "", false },
        { 0.4999999999999999, 0, "0", "", false },
        { 1234.5, 1, "1234", "5", false },
        { 123456789.0, 0, "123456789", "", false },
        { 1e-9, 9, "0", "000000001", false },
        { 5e-324, 9, "0", "000000000", false },
        { 0.1 + 0.2, 9, "0", "300000000", false },
        { 44100.0, 0, "44100", "", false },
        { 3.0, 3, "3", "000", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << " at " << c.decimals);
        DecimalDigits d;
        ASSERT_TRUE (decimalDigits (c.value, c.decimals, d));
        EXPECT_EQ (d.integer(), c.integer);
        EXPECT_EQ (d.fraction(), c.fraction);
        EXPECT_EQ (d.negative, c.negative);
    }
}

TEST (DecimalDigits, HugeValuesKeepEveryIntegerDigit)
{
    DecimalDigits d;
    ASSERT_TRUE (decimalDigits (1e300, 0, d));
    EXPECT_EQ (d.integer(), "1" + std::string (300, '0'));
    EXPECT_TRUE (d.fraction().empty());

    // The largest double: 309 integer digits from its shortest form 1.7976931348623157e308.
    ASSERT_TRUE (decimalDigits (-std::numeric_limits<double>::max(), 9, d));
    EXPECT_EQ (d.integer(), "17976931348623157" + std::string (292, '0'));
    EXPECT_EQ (d.fraction(), "000000000");
    EXPECT_TRUE (d.negative);
}

TEST (DecimalDigits, RefusesWhatCannotBeShown)
{
    DecimalDigits d;
    for (double v : { quietNan, -quietNan, infinity, -infinity })
        EXPECT_FALSE (decimalDigits (v, 1, d)) << v;
    EXPECT_FALSE (decimalDigits (1.0, 10, d));
    EXPECT_FALSE (decimalDigits (1.0, -1, d));
    EXPECT_TRUE (decimalDigits (1.0, 9, d));
}

TEST (DecimalDigits, IsZeroLooksAtEveryShownDigit)
{
    DecimalDigits d;
    ASSERT_TRUE (decimalDigits (0.004, 2, d));
    EXPECT_TRUE (d.isZero());
    ASSERT_TRUE (decimalDigits (0.006, 2, d));
    EXPECT_FALSE (d.isZero());
    ASSERT_TRUE (decimalDigits (10.0, 0, d));
    EXPECT_FALSE (d.isZero());
}

TEST (IntegerDigits, WritesTheMagnitudeAndTheSign)
{
    struct Case
    {
        std::int64_t value;
        const char* digits;
        bool negative;
    };
    const Case cases[] = {
        { 0, "0", false },
        { 7, "7", false },
        { -1, "1", true },
        { 1000000, "1000000", false },
        { std::numeric_limits<std::int64_t>::max(), "9223372036854775807", false },
        { std::numeric_limits<std::int64_t>::min(), "9223372036854775808", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.value);
        DecimalDigits d;
        integerDigits (c.value, d);
        EXPECT_EQ (d.integer(), c.digits);
        EXPECT_TRUE (d.fraction().empty());
        EXPECT_EQ (d.negative, c.negative);
    }
}

TEST (SignOf, ZeroHasNoSignWhateverItsBit)
{
    EXPECT_EQ (signOf (0.0), 0);
    EXPECT_EQ (signOf (-0.0), 0);
    EXPECT_EQ (signOf (-1e-300), -1);
    EXPECT_EQ (signOf (-infinity), -1);
    EXPECT_EQ (signOf (-quietNan), -1);
    EXPECT_EQ (signOf (2.5), 1);
    EXPECT_EQ (signOf (quietNan), 1);
}
