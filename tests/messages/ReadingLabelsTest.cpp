/*
 * Checks that the reading labels and their numbers, 1 to 21, map onto each other, and that the
 * text of reading 21 splits into two parts. Zero means no label: readingIndex() returns it for
 * unknown text, and readingLabel() answers it with an empty string.
 */
#include "core/messages/ReadingLabels.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session;

TEST (ReadingLabels, TwentyOneLabelsBothWays)
{
    const char* const labels[] = {
        "Target", "Ceiling", "Devices", "Format", "Integrated", "True peak", "LRA", "PLR", "Gain applied", "Shape",
        "Limiter", "Impact", "Damage", "Short-term max", "Momentary max", "Limiter plan", "Peak cut plan", "Glue plan",
        "Saturation plan", "Steering", "Pumping",
    };
    // Numbers start at 1 and the array at 0, so "PLR" in labels[7] is number 8.
    for (int i = 1; i <= 21; ++i)
    {
        EXPECT_EQ (readingLabel (i), labels[i - 1]);
        EXPECT_EQ (readingIndex (labels[i - 1]), i);
    }
    EXPECT_EQ (readingIndex ("PLR"), 8);
    for (const int index : { 0, 22, -1, 1000 })
        EXPECT_EQ (readingLabel (index), "") << index;
    for (const char* label : { "plr", "PLR ", "", "Pumping\n" })
        EXPECT_EQ (readingIndex (label), 0) << label;
}

TEST (ReadingLabels, ThePumpingReadingSplitsAtItsSeparator)
{
    const std::string dot = " \xC2\xB7 ";
    struct Case
    {
        int index;
        std::string text, first, second;
    };
    // The first separator splits, so "a · b · c" gives "a" and "b · c". A dot without its trailing
    // space does not count, and reading 20 keeps its text whole with an empty second part.
    const Case cases[] = {
        { 21, "0.8 dB" + dot + "capped", "0.8 dB", "capped" },
        { 21, "a" + dot + "b" + dot + "c", "a", "b" + dot + "c" },
        { 21, dot, "", "" },
        { 21, "no separator", "no separator", "" },
        { 21, " \xC2\xB7", " \xC2\xB7", "" },
        { 20, "0.8 dB" + dot + "capped", "0.8 dB" + dot + "capped", "" },
        { 21, "", "", "" },
    };
    for (const Case& c : cases)
    {
        const ReadingParts parts = splitReading ({ c.index, c.text });
        EXPECT_EQ (parts.first, c.first) << c.text;
        EXPECT_EQ (parts.second, c.second) << c.text;
    }
}
