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
        std::uint8_t status;
        bool defined;
        std::uint8_t side;
        double severity;
    };
    const Case cases[] = {
        { 5, 42, 0, true, comfortSide::within, 0 },
        { 5, 46, 0, true, comfortSide::above, 0.5 },
        { 5, 60, 0, true, comfortSide::above, 1 },
        { 3, -20, 0, true, comfortSide::below, 0.5 },   // (-15 - -20) / (-15 - -25)
        { 9, -1, 0, true, comfortSide::below, 1 },      // low and warningLow are both 0
        { 7, 90, 0, true, comfortSide::below, 0.4 },
        { 8, 0.5, 0, false, comfortSide::within, 0 },   // known knobs without comfort
        { 11, 0.5, 0, false, comfortSide::within, 0 },
        { 15, 2, 0, false, comfortSide::within, 0 },
        { 6, 1, 1, false, comfortSide::within, 0 },     // no domain
        { 5, NAN, 1, false, comfortSide::within, 0 },
        { 5, INFINITY, 1, false, comfortSide::within, 0 },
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
    std::fesetround (saved);
    EXPECT_EQ (v.status, comfortStatus::environment);
    EXPECT_FALSE (v.defined);
}
