/*
 * Pins down the text jsonText writes for single values and for nested ones.
 */
#include "dorvel/app/JsonText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamblet::dorvel;

TEST (JsonText, WritesNumbersWithAtMostTwoDecimals)
{
    struct Case { JsonValue value; const char* text; };
    // A double keeps one decimal even when whole, while the integer 48000 gets none; -0.004 rounds
    // to zero and loses its sign, and NaN becomes null.
    const Case cases[] = {
        { 12.0, "12.0" }, { -14.23, "-14.23" }, { 0.0, "0.0" }, { -0.004, "0.0" }, { 1.5, "1.5" },
        { -14.235, "-14.24" }, { 48000, "48000" }, { std::nan (""), "null" }, { JsonValue(), "null" },
        { "a\"b\\c\n", "\"a\\\"b\\\\c\\n\"" }, { true, "true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (jsonText (c.value), c.text) << c.text;
}

TEST (JsonText, IndentsTwoBlanksALevelInMemberOrder)
{
    // The keys are deliberately out of alphabetical order, so sorting them would fail the test;
    // the empty array stays on one line.
    const JsonValue value = jsonObject ({ { "z", 1 }, { "a", JsonValue (JsonValue::Array { 1.25, "x" }) },
                                          { "e", JsonValue (JsonValue::Array {}) } });
    EXPECT_EQ (jsonText (value), "{\n  \"z\": 1,\n  \"a\": [\n    1.25,\n    \"x\"\n  ],\n  \"e\": []\n}");
}
