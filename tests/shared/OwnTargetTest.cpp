/*
 * Checks the loudness grid and the snapping of a target: loudness and ceiling each go to their own
 * nearest listed choice, and a value that is not finite falls back to -14.0 or -1.0.
 */
#include "brimvale/shared/OwnTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet::brimvale;

TEST (OwnTarget, GridsRunFromMinusTwentyToMinusSixAndOverSevenCeilings)
{
    const std::vector<double>& grid = ownLoudnessGrid();
    ASSERT_EQ (grid.size(), 29u);
    // Halves are exact in binary, so plain equality holds; the last, i = 28, gives -20 + 14 = -6.
    for (std::size_t i = 0; i < grid.size(); ++i)
        EXPECT_EQ (grid[i], -20.0 + 0.5 * static_cast<double> (i));
    // Each call must return the same vector, not a copy.
    EXPECT_EQ (&grid, &ownLoudnessGrid());
    EXPECT_EQ (ownCeilingChoices.size(), 7u);
}

TEST (OwnTarget, SnapsToTheNearestChoiceAndTheFirstListedOnATie)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        OwnTarget in;
        OwnTarget out;
    } cases[] = {
        { { -14.25, -1.0 }, { -14.5, -1.0 } },   // halfway: the lower loudness
        { { -9.75, -2.5 }, { -10.0, -3.0 } },    // halfway both
        { { -30.0, 0.0 }, { -20.0, -0.1 } },
        { { nan, -1.2 }, { -14.0, -1.0 } },
        { { inf, -inf }, { -14.0, -1.0 } },
        { { -5.0, -9.0 }, { -6.0, -3.0 } },
        { { -11.6, -0.35 }, { -11.5, -0.3 } },
    };
    for (const auto& c : cases)
    {
        const OwnTarget snapped = snapOwnTarget (c.in);
        EXPECT_EQ (snapped.lufs, c.out.lufs) << c.in.lufs;
        EXPECT_EQ (snapped.dbtp, c.out.dbtp) << c.in.dbtp;
    }
}
