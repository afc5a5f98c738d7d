/*
 * Pins down the JSON reader and writer: which texts parse, which are refused, and the exact
 * compact line each value is written back as. Most cases go through parseJsonLine and then
 * jsonLine; the rest build Json values directly to check number formatting, escaping, equality and
 * member order.
 */
#include "mcp/JsonLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet::mcp;

TEST (JsonLine, ReadsEveryKindOfValueAndWritesItBackCompact)
{
    // A repeated key keeps its first place but takes the last value, so k stays ahead of j and
    // becomes 3. The surrogate pair joins into one four-byte character, and a lone surrogate
    // becomes U+FFFD.
    const char* const cases[][2] = {
        { "  {\"a\" : [1, -2, true, false, null], \"b\": {\"c\": \"d\"}}\r", "{\"a\":[1,-2,true,false,null],\"b\":{\"c\":\"d\"}}" },
        { "7", "7" },
        { "\"bare\"", "\"bare\"" },
        { "null", "null" },
        { "[]", "[]" },
        { "{}", "{}" },
        { "-0", "0" },
        { "9223372036854775807", "9223372036854775807" },
        { "1.5e2", "150.0" },
        { "{\"k\":1,\"j\":2,\"k\":3}", "{\"k\":3,\"j\":2}" },
        { "\"\\u00e9\\ud83c\\udfb5 \\\"q\\\" \\\\ \\/\"", "\"\xC3\xA9\xF0\x9F\x8E\xB5 \\\"q\\\" \\\\ /\"" },
        { "\"\\ud800\"", "\"\xEF\xBF\xBD\"" },
    };
    for (const auto& [in, out] : cases)
    {
        const auto value = parseJsonLine (in);
        ASSERT_TRUE (value.has_value()) << in;
        EXPECT_EQ (jsonLine (*value), out) << in;
    }
}

TEST (JsonLine, RefusesWhatIsNoJson)
{
    // The byte cases at the end are malformed UTF-8: a cut sequence, an overlong form, an encoded
    // surrogate, a code point past U+10FFFF and a byte that cannot occur.
    const char* const cases[] = { "", "   ", "{", "}", "[1,]", "{\"a\":}", "{\"a\" 1}", "{a:1}", "01", "1.", ".5", "-",
                                  "1e", "+1", "tru", "nulll", "\"open", "\"tab\there\"", "\"\\x\"", "\"\\u12g4\"",
                                  "[1] 2", "'single'", "NaN", "Infinity", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
                                  "\"\xF5\x80\x80\x80\"", "\"\xFF\"" };
    for (const char* text : cases)
        EXPECT_FALSE (parseJsonLine (text).has_value()) << text;
}

TEST (JsonLine, KeepsIntegersApartFromFloatingNumbers)
{
    EXPECT_TRUE (parseJsonLine ("5")->isInteger());
    EXPECT_TRUE (parseJsonLine ("5.0")->isDouble());
    EXPECT_TRUE (parseJsonLine ("5e0")->isDouble());
    // Past 64 bits an integer is only a floating number.
    const auto huge = parseJsonLine ("123456789012345678901234567890");
    ASSERT_TRUE (huge.has_value());
    EXPECT_TRUE (huge->isDouble());
    // The magnitude is one more than the largest 64-bit integer, so it fits only when the sign is
    // counted in.
    EXPECT_EQ (jsonLine (*parseJsonLine ("-9223372036854775808")), "-9223372036854775808");
}

TEST (JsonLine, WritesFloatingNumbersWithAtMostTwoDecimals)
{
    // At least one decimal stays, so a double reads back as a double. -0.004 rounds to zero and
    // loses its sign; JSON has no infinity or NaN, hence null.
    const std::pair<double, const char*> cases[] = {
        { 12.0, "12.0" },    { 0.0, "0.0" },     { -0.0, "0.0" },       { -0.004, "0.0" },  { -14.23, "-14.23" },
        { -14.2356, "-14.24" }, { 1.5, "1.5" },  { 2.999, "3.0" },      { 1e20, "100000000000000000000.0" },
        { std::numeric_limits<double>::infinity(), "null" },         { std::nan (""), "null" },
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ (jsonLine (Json (number)), text) << number;
    EXPECT_EQ (jsonLine (Json (42)), "42");
}

TEST (JsonLine, EscapesSoThatNoLineBreakRemains)
{
    // The literal is split after \xFF because the following e would otherwise be taken as another
    // hex digit.
    const Json text (std::string ("a\nb\rc\td\x01\x7F" "\xFF" "e\"\\", 13));
    EXPECT_EQ (jsonLine (text), "\"a\\nb\\rc\\td\\u0001\\u007f\xEF\xBF\xBD" "e\\\"\\\\\"");
    EXPECT_EQ (jsonLine (Json()), "null");
}

TEST (JsonLine, BoundsTheNesting)
{
    const std::string deepest = std::string (maxJsonDepth, '[') + std::string (maxJsonDepth, ']');
    EXPECT_TRUE (parseJsonLine (deepest).has_value());
    const std::string tooDeep = "[" + deepest + "]";
    EXPECT_FALSE (parseJsonLine (tooDeep).has_value());
    // A million open brackets is refused, not a stack overflow.
    EXPECT_FALSE (parseJsonLine (std::string (1'000'000, '[')).has_value());
    EXPECT_FALSE (parseJsonLine (std::string (1'000'000, '{')).has_value());
}

TEST (Json, ObjectsKeepTheirOrderAndReplaceInPlace)
{
    Json o = jsonObject ({ { "z", 1 }, { "a", 2 } });
    o.set ("m", 3);
    o.set ("z", "again");
    EXPECT_EQ (jsonLine (o), "{\"z\":\"again\",\"a\":2,\"m\":3}");
    EXPECT_TRUE (o["missing"].isVoid());
    // Looking up a key in the integer 2 gives void, so chained lookups need no check between them.
    EXPECT_TRUE (o["a"]["deeper"].isVoid());
    // The kind of number is part of equality.
    EXPECT_FALSE (Json (1) == Json (1.0));
    EXPECT_EQ (*parseJsonLine ("{\"a\":[1,2]}"), jsonObject ({ { "a", Json::array ({ 1, 2 }) } }));
}
