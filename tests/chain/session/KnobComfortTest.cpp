/*
 * Checks the verdict comfortOf gives for a knob and a value, first over a table of ranges and edge
 * cases, then under a changed rounding mode.
 */
#include "core/chain/session/KnobComfort.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

using namespace vantrel::session;

TEST (KnobComfort, BuiltInRanges)
{
    struct Case
    {
        KnobId knob;
        double value;
        ComfortStatus status;
        bool defined;
        ComfortSide side;
        double severity;
    };
    // Severity is the share of the way from the comfort bound to the warning bound, capped at 1:
    // for knob 5, 46 is half way and 60 is past the end. When both bounds coincide, as for knob 9,
    // a value outside gives 1 instead of a division by zero.
    const Case cases[] = {
        { 5, 42, ComfortStatus::graded, true, ComfortSide::within, 0 },
        { 5, 46, ComfortStatus::graded, true, ComfortSide::above, 0.5 },
        { 5, 60, ComfortStatus::graded, true, ComfortSide::above, 1 },
        { 3, -20, ComfortStatus::graded, true, ComfortSide::below, 0.5 },   // (-15 - -20) / (-15 - -25)
        { 9, -1, ComfortStatus::graded, true, ComfortSide::below, 1 },      // low and warningLow are both 0
        { 7, 90, ComfortStatus::graded, true, ComfortSide::below, 0.4 },
        { 8, 0.5, ComfortStatus::graded, false, ComfortSide::within, 0 },   // known knobs without comfort
        { 11, 0.5, ComfortStatus::graded, false, ComfortSide::within, 0 },
        { 15, 2, ComfortStatus::graded, false, ComfortSide::within, 0 },
        { 6, 1, ComfortStatus::unknown, false, ComfortSide::within, 0 },     // no domain
        { 5, NAN, ComfortStatus::unknown, false, ComfortSide::within, 0 },
        { 5, INFINITY, ComfortStatus::unknown, false, ComfortSide::within, 0 },
    };
    for (const Case& c : cases)
    {
        const ComfortVerdict v = comfortOf (c.knob, c.value);
        EXPECT_EQ (v.status, c.status) << c.knob << " " << c.value;
        EXPECT_EQ (v.defined, c.defined) << c.knob << " " << c.value;
        EXPECT_EQ (v.side, c.side) << c.knob << " " << c.value;
        EXPECT_DOUBLE_EQ (v.severity, c.severity) << c.knob << " " << c.value;
    }
}

TEST (KnobComfort, RefusesAnotherRoundingMode)
{
    const int saved = std::fegetround();
    ASSERT_EQ (std::fesetround (FE_UPWARD), 0);
    const ComfortVerdict v = comfortOf (5, 42.0);
    // Restored before the checks, because the mode would otherwise stay in force for the tests
    // that follow. The table grades 42 on knob 5 as within, so the refusal comes from the mode
    // alone.
    std::fesetround (saved);
    EXPECT_EQ (v.status, ComfortStatus::environment);
    EXPECT_FALSE (v.defined);
}
