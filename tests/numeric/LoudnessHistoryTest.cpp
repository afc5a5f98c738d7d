/*
 * Checks the mean of the newest values in a ring of 300 slots, where position is the slot after
 * the newest.
 */
#include "core/numeric/LoudnessHistory.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

TEST (LoudnessHistory, RecentMeanTakesTheNewestValues)
{
    LoudnessHistory h;
    for (int i = 0; i < 10; ++i)
        h.values[i] = i + 1.0;
    h.position = 10;
    h.fill = 10;
    EXPECT_EQ (recentMean (h, 40), 5.5); // only ten are held
    EXPECT_EQ (recentMean (h, 2), 9.5);
    EXPECT_EQ (recentMean (h, 0), 0.0);
    EXPECT_EQ (recentMean (h, -3), 0.0);

    // Wrapped: the newest three sit at slots 1, 0 and 299.
    h.values[299] = 30.0;
    h.values[0] = 10.0;
    h.values[1] = 20.0;
    h.position = 2;
    h.fill = 300;
    // Steps back over the ring's start: (20 + 10 + 30) / 3 = 20.
    EXPECT_EQ (recentMean (h, 3), 20.0);
}
