/*
 * Checks how note lines are joined into one string and how a dither setting is worded.
 */
#include "core/messages/DeviceSummary.h"
#include "core/messages/HelpNote.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

TEST (HelpNote, LinesJoinWithLineFeedsBetween)
{
    // The feed is written only once the text so far is non-empty, as the cases show: a leading
    // empty line vanishes, while one in the middle leaves two feeds in a row.
    const struct
    {
        std::vector<std::string> lines;
        const char* joined;
    } cases[] = {
        { {}, "" },
        { { "one" }, "one" },
        { { "one", "two" }, "one\ntwo" },
        { { "", "two" }, "two" },
        { { "one", "", "three" }, "one\n\nthree" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (joinLines (c.lines), c.joined);
}

TEST (HelpNote, DitherWords)
{
    EXPECT_EQ (ditherText (24, false), "24-bit TPDF");
    EXPECT_EQ (ditherText (16, true), "16-bit TPDF, noise-shaped");
    // The depth is printed as given, even below zero.
    EXPECT_EQ (ditherText (-8, false), "-8-bit TPDF");
}
