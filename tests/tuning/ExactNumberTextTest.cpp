#include "core/tuning/ExactNumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

using namespace vantrel::session;

namespace
{
std::uint64_t bitsOf (double d)
{
    return std::bit_cast<std::uint64_t> (d);
}

// glibc's strtod rounds correctly to nearest, ties to even: an independent truth for the
// conversion. The texts given to it are in the syntax both accept.
double libcValue (const std::string& text)
{
    return std::strtod (text.c_str(), nullptr);
}

// Ours either agrees with strtod bit for bit or refuses exactly where strtod leaves the finite,
// non-zero doubles (an infinity, or a non-zero value that came out as zero).
void expectSameAsLibc (const std::string& text)
{
    const std::optional<double> ours = numberTextToDouble (text);
    const double theirs = libcValue (text);
    if (ours.has_value())
        EXPECT_EQ (bitsOf (*ours), bitsOf (theirs)) << text;
    else
        EXPECT_TRUE (std::isinf (theirs) || theirs == 0.0) << text << " refused, strtod gives " << theirs;
}

std::string digitsOf (std::mt19937_64& random, int count, bool nonZeroFirst)
{
    std::string s;
    for (int i = 0; i < count; ++i)
    {
        const auto low = (i == 0 && nonZeroFirst) ? 1 : 0;
        s += static_cast<char> ('0' + std::uniform_int_distribution<int> (low, 9) (random));
    }
    return s;
}
} // namespace

TEST (NumberText, ConvertsToTheNearestDouble)
{
    struct Case
    {
        const char* text;
        std::uint64_t bits;
    };
    const Case cases[] = {
        { "0.1", 0x3FB999999999999Aull },
        { "0", 0 },
        { "-0", 0x8000000000000000ull },
        { "-0.0e-5000", 0x8000000000000000ull },
        { "1", 0x3FF0000000000000ull },
        { "-2.5", 0xC004000000000000ull },
        { "4.9406564584124654e-324", 1 },                             // the smallest subnormal
        { "2.4703282292062328e-324", 1 },                             // just above half of it
        { "2.2250738585072014e-308", 0x0010000000000000ull },         // the smallest normal
        { "2.2250738585072011e-308", 0x000FFFFFFFFFFFFFull },         // the largest subnormal
        { "9007199254740993", 0x4340000000000000ull },                // 2^53 + 1: tie, to even 2^53
        { "9007199254740995", 0x4340000000000002ull },                // tie, to even 2^53 + 4
        { "9007199254740993.000000000000000000001", 0x4340000000000001ull },
        { "1.7976931348623157e308", 0x7FEFFFFFFFFFFFFFull },          // the largest finite double
        { "1.7976931348623158e308", 0x7FEFFFFFFFFFFFFFull },
        { "1E+2", 0x4059000000000000ull },
        { "100e-2", 0x3FF0000000000000ull },
    };
    for (const Case& c : cases)
    {
        const std::optional<double> d = numberTextToDouble (c.text);
        ASSERT_TRUE (d.has_value()) << c.text;
        EXPECT_EQ (bitsOf (*d), c.bits) << c.text;
    }
}

TEST (NumberText, RefusesValuesOutsideTheDoubles)
{
    for (const char* text : { "1e400", "-1e400", "1e-400", "1.7976931348623159e308", "2.4703282292062327e-324", "1e401",
                              "123e99999" })
        EXPECT_FALSE (numberTextToDouble (text).has_value()) << text;
}

TEST (NumberText, ChecksTheExponentWindowBeforeTheValue)
{
    // 10^1000 x 10^-1200 is an ordinary double, but the written exponent must stay within
    // -1200..400 and the exponent digits within 2000 before each further digit.
    const std::string big = std::string ("1").append (1000, '0');
    const std::optional<double> inWindow = numberTextToDouble (big + "e-1200");
    ASSERT_TRUE (inWindow.has_value());
    EXPECT_EQ (bitsOf (*inWindow), bitsOf (1e-200));
    EXPECT_FALSE (numberTextToDouble (big + "e-1201").has_value());

    const std::optional<double> zero = numberTextToDouble ("-0e2001");
    ASSERT_TRUE (zero.has_value());
    EXPECT_EQ (bitsOf (*zero), 0x8000000000000000ull);
    EXPECT_FALSE (numberTextToDouble ("0e20010").has_value());
}

TEST (NumberText, LimitsTheNumberTo1100Bytes)
{
    const std::string longest = std::string ("-1.").append (1097, '0');
    ASSERT_EQ (longest.size(), 1100u);
    EXPECT_TRUE (scanNumberText (longest).valid);
    const std::optional<double> d = numberTextToDouble (longest);
    ASSERT_TRUE (d.has_value());
    EXPECT_EQ (*d, -1.0);

    const std::string tooLong = longest + "0";
    EXPECT_FALSE (scanNumberText (tooLong).valid);
    EXPECT_FALSE (numberTextToDouble (tooLong).has_value());
    // Leading blanks are not part of the number.
    EXPECT_TRUE (scanNumberText (std::string ("   ").append (longest)).valid);
}

TEST (NumberText, ScansJsonNumberSyntax)
{
    struct Case
    {
        std::string_view text;
        bool valid;
        std::string_view number;
        std::size_t end;
    };
    const Case cases[] = {
        { "12", true, "12", 2 },
        { " \t\r\n12", true, "12", 6 },
        { "12 ", true, "12", 2 },
        { "01", true, "0", 1 },
        { "-0.5e-3x", true, "-0.5e-3", 7 },
        { "3E+07", true, "3E+07", 5 },
        { "", false, "", 0 },
        { "   ", false, "", 3 },
        { "+1", false, "", 0 },
        { ".5", false, "", 0 },
        { "-", false, "-", 1 },
        { "-x", false, "-", 1 },
        { "1.", false, "1.", 2 },
        { "1.e5", false, "1.", 2 },
        { "1e", false, "1e", 2 },
        { "1e+", false, "1e+", 3 },
        { "x1", false, "", 0 },
    };
    for (const Case& c : cases)
    {
        const NumberTextScan scan = scanNumberText (c.text);
        EXPECT_EQ (scan.valid, c.valid) << c.text;
        EXPECT_EQ (scan.number, c.number) << c.text;
        EXPECT_EQ (scan.end, c.end) << c.text;
    }
}

TEST (NumberText, WholeTextMustBeOneNumber)
{
    EXPECT_EQ (numberOfText (" \t12"), std::optional<double> (12.0));
    EXPECT_EQ (numberOfText ("-0.25"), std::optional<double> (-0.25));
    for (const char* text : { "12 ", "01", "1e", "+1", ".5", "1.", "", "1e400", "0x10", "1,5" })
        EXPECT_FALSE (numberOfText (text).has_value()) << text;
    // A slice handed over directly must be exactly one number, without blanks.
    EXPECT_FALSE (numberTextToDouble (" 12").has_value());
    EXPECT_FALSE (numberTextToDouble ("12 ").has_value());
}

TEST (NumberText, MatchesStrtodOnRandomDecimals)
{
    std::mt19937_64 random (20260117);
    auto chance = [&] (int percent) { return std::uniform_int_distribution<int> (0, 99) (random) < percent; };
    auto count = [&] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };

    int converted = 0;
    for (int n = 0; n < 100000; ++n)
    {
        std::string text = chance (50) ? "-" : "";
        // Now and then a long mantissa, so that the exact arithmetic has to carry many digits.
        const int maxDigits = chance (5) ? 400 : 25;
        text += chance (25) ? std::string ("0") : digitsOf (random, count (1, maxDigits), true);
        if (chance (60))
            text.append (".").append (digitsOf (random, count (1, maxDigits), false));
        if (chance (80))
        {
            text += chance (50) ? "e" : "E";
            const int exponent = count (-340, 310);
            text += exponent < 0 ? "-" : (chance (50) ? "+" : "");
            text += std::to_string (std::abs (exponent));
        }
        expectSameAsLibc (text);
        converted += numberTextToDouble (text).has_value() ? 1 : 0;
    }
    // The sweep is meant to lie mostly within range.
    EXPECT_GT (converted, 90000);
}

TEST (NumberText, RoundsExactHalfwayPointsToEven)
{
    // The point halfway between two neighbouring doubles, written out exactly (x86 long double
    // holds it), and the same point nudged upwards by a final digit.
    std::mt19937_64 random (77);
    std::uniform_int_distribution<int> binaryExponent (-60, 60);
    char buffer[512];
    for (int n = 0; n < 20000; ++n)
    {
        const double d = std::ldexp (std::uniform_real_distribution<double> (1.0, 2.0) (random), binaryExponent (random));
        const double next = std::nextafter (d, INFINITY);
        const long double half = (static_cast<long double> (d) + static_cast<long double> (next)) / 2;
        ASSERT_GT (half, static_cast<long double> (d));
        std::snprintf (buffer, sizeof buffer, "%.200Le", half);
        const std::string exact = buffer;
        expectSameAsLibc (exact);
        const auto e = exact.find ('e');
        expectSameAsLibc (exact.substr (0, e) + "1" + exact.substr (e));
    }
}
