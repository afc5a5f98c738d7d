/*
 * Checks the message id for measurement reasons, where 0 and 1 map crosswise to 401 and 400, and
 * 10 leaves the 400 range.
 */
#include "core/messages/MeasureReasonMessage.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

TEST (MeasureReasonMessageDeathTest, EveryReasonHasItsMessageAndAnUnknownOneStops)
{
    // Runs the dying statement in a freshly started test process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EQ (measureReasonMessageId (0), 401);
    EXPECT_EQ (measureReasonMessageId (1), 400);
    EXPECT_EQ (measureReasonMessageId (9), 409);
    EXPECT_EQ (measureReasonMessageId (10), 303);
    EXPECT_DEATH ((void) measureReasonMessageId (11), "");
}
