/*
 * Checks the sentence shown for each fit outcome, including that an unknown value such as 7 falls
 * back to the one for otherEnd.
 */
#include "core/jobs/FitResult.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamblet::brimvale;

TEST (FitResult, EachEndHasTheSentenceBothProgramsShow)
{
    struct Case { std::uint8_t outcome; const char* sentence; };
    const Case cases[] = {
        { FitResult::steppedBack, "Stepped back to a more careful master, before the steep break in damage per LU" },
        { FitResult::keptStart, "This master is already as gentle as it needs to be" },
        { FitResult::otherEnd, "No more careful master was found" },
        { 7, "No more careful master was found" },
    };
    // The std::string makes the comparison one of text, not of pointers, and the int makes a
    // failure print the outcome as a number instead of a character.
    for (const Case& c : cases)
        EXPECT_EQ (std::string (fitOutcomeSentence (c.outcome)), c.sentence) << int (c.outcome);
}
