/*
 * Checks the tick step niceTimeStep picks, including zero spans and widths.
 */
#include "dorvel/view/NiceTimeStep.h"

#include <gtest/gtest.h>

using namespace tamblet::dorvel;

TEST (NiceTimeStep, FirstStepWithTicksFarEnoughApart)
{
    // At 10 s over 640 px, 1 s ticks stand exactly 64 px apart, which is enough.
    const struct { double span, width, minimum, step; } cases[] = {
        { 60, 600, 64, 10 },     // 5 s would be 50 px apart
        { 100000, 100, 64, 3600 },
        { 0, 600, 64, 3600 },
        { 60, 0, 64, 3600 },
        { 10, 640, 64, 1 },
        { 600, 640, 64, 60 },
        { 3600, 640, 64, 600 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (niceTimeStep (c.span, c.width, c.minimum), c.step) << c.span << " " << c.width;
}
