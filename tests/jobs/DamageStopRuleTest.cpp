#include "core/jobs/DamageStopRule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamblet::brimvale;

// Which requests become a Damage-stop search, and under which limit. The services' limits are the
// rule-4 law's: 0.25 at -13 LUFS and below, 0.5 at -11, 1.0 at -7 and above.
TEST (DamageStopRule, LimitFollowsKeyDriveAndOverrides)
{
    struct Case
    {
        const char* key;
        std::optional<double> ownLufs;
        std::optional<double> damageLimit;
        std::optional<double> driveDb;
        std::optional<double> expected;
    };
    const Case cases[] = {
        { "maxClean", {}, {}, {}, {} },
        { "maxClean", {}, 0.5, {}, {} },       // a max mode is never searched
        { "spotify", {}, {}, {}, 0.25 },       // -14 LUFS
        { "spotify", {}, {}, 2.0, {} },        // a fixed drive rules the search out
        { "spotify", {}, 0.6, {}, 0.6 },
        { "own", -11.0, {}, {}, 0.5 },
        { "own", -7.0, {}, {}, 1.0 },
        { "noSuchKey", {}, {}, {}, {} },
    };
    for (const auto& c : cases)
    {
        MasterOrder order;
        order.targetKey = c.key;
        order.ownLufs = c.ownLufs;
        order.damageLimit = c.damageLimit;
        order.driveDb = c.driveDb;
        const auto limit = damageStopLimit (order);
        ASSERT_EQ (limit.has_value(), c.expected.has_value()) << c.key;
        if (limit)
            EXPECT_NEAR (*limit, *c.expected, 1e-9) << c.key;
    }
    MasterOrder curve;
    curve.targetKey = "curve4Dense";
    const auto limit = damageStopLimit (curve);
    ASSERT_TRUE (limit.has_value());
    EXPECT_TRUE (std::isfinite (*limit) && *limit > 0.0);
}
