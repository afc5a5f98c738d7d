/*
 * Checks the arithmetic a block's layout rests on: the plot's rectangle, the column's modes, the
 * least heights, the split into lanes and the mapping between time and x. Nothing is painted, and
 * the time test alone needs a Desk, for its view. The tests share their figures: the 6 px given up
 * under the plot and the column heights return in the least heights, which return in turn in the
 * mode and lane tests, so a changed margin shows up in several of them.
 */
#include "brimvale/screens/desk/BlockGeometry.h"

#include "brimvale/desk/Desk.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamblet::brimvale;

namespace
{
struct ModeHeight
{
    bool master;
    int mode;
    float height;
};

struct LeastHeight
{
    bool master;
    BlockLanes lanes;
    int mode;
    int least;
};
} // namespace

TEST (BlockGeometry, PlotAreaLeavesTheColumnAndTheMargins)
{
    // The plot starts 127 px into the block (10 + 127 = 137), ends 2 px before its right edge (610
    // - 2 = 608) and gives up 6 px at the bottom (130 - 6 = 124).
    const auto plot = blockPlotArea ({ 10.0f, 20.0f, 600.0f, 130.0f });
    EXPECT_FLOAT_EQ (plot.getX(), 137.0f);
    EXPECT_FLOAT_EQ (plot.getRight(), 608.0f);
    EXPECT_FLOAT_EQ (plot.getY(), 20.0f);
    EXPECT_FLOAT_EQ (plot.getHeight(), 124.0f);

    // A block narrower than its column has an empty plot at its right end.
    const auto narrow = blockPlotArea ({ 0.0f, 0.0f, 100.0f, 4.0f });
    // The left edge is held at 100 - 2 = 98 and the height, 4 - 6, at 0, so neither size turns
    // negative.
    EXPECT_FLOAT_EQ (narrow.getX(), 98.0f);
    EXPECT_FLOAT_EQ (narrow.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (narrow.getHeight(), 0.0f);
}

TEST (BlockGeometry, ColumnHeightsByMode)
{
    const std::vector<ModeHeight> cases { { true, 0, 112.0f }, { false, 0, 88.0f }, { true, 1, 94.0f },
                                          { true, 2, 70.0f },  { false, 2, 70.0f }, { true, 3, 52.0f },
                                          { true, 4, 30.0f },  { true, 5, 0.0f },   { false, -1, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (columnHeightFor (c.master, c.mode), c.height) << c.master << " mode " << c.mode;

    // The roomiest column that fits wins: 100 px is under a master's 112 but over its 94, hence
    // mode 1. 111.995 still counts as 112, so float rounding drops no mode. At 10 px not even the
    // 30 px column fits, and mode 4 is the answer.
    EXPECT_EQ (columnModeOf (112.0f, true), 0);
    EXPECT_EQ (columnModeOf (111.995f, true), 0);
    EXPECT_EQ (columnModeOf (100.0f, true), 1);
    EXPECT_EQ (columnModeOf (100.0f, false), 0);
    EXPECT_EQ (columnModeOf (80.0f, false), 2) << "the original has no mode 1";
    EXPECT_EQ (columnModeOf (52.0f, true), 3);
    EXPECT_EQ (columnModeOf (10.0f, true), 4);
}

// The least heights worked out by hand: 112 + 8; max(120, 112 / (2/3), (43 + 8) x 3); and
// max(120, 112 / 0.5, 43 / 0.25, (43 + 8) / 0.25).
TEST (BlockGeometry, LeastBlockHeights)
{
    // In mode 4 the column alone needs 30 + 8 = 38; with one lane the lane's bound, (43 + 8) x 3 =
    // 153, takes over.
    const std::vector<LeastHeight> cases {
        { true, { false, false }, 0, 120 }, { true, { true, false }, 0, 168 }, { true, { true, true }, 0, 224 },
        { false, { false, false }, 0, 96 }, { true, { false, true }, 0, 168 }, { true, { false, false }, 4, 38 },
        { true, { true, false }, 4, 153 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (leastBlockHeight (c.master, c.lanes, c.mode), c.least)
            << c.master << " " << c.lanes.first << c.lanes.second << " mode " << c.mode;
}

// A block at exactly its least height keeps its mode with its lanes in it, and loses it a pixel
// lower: the least height and the column's layout agree.
TEST (BlockGeometry, LeastHeightKeepsTheModeWithTheLanes)
{
    for (const auto& lanes : { BlockLanes { false, false }, BlockLanes { true, false }, BlockLanes { true, true } })
    {
        // The least height is the plot's, so the block is 6 px taller. With 4 px added the plot is
        // 2 px short.
        const float inner = static_cast<float> (leastBlockHeight (true, lanes, 0));
        EXPECT_EQ (columnModeFor ({ 0.0f, 0.0f, 800.0f, inner + 6.0f }, lanes, true), 0) << lanes.first << lanes.second;
        EXPECT_GT (columnModeFor ({ 0.0f, 0.0f, 800.0f, inner + 4.0f }, lanes, true), 0) << lanes.first << lanes.second;
    }
}

TEST (BlockGeometry, LanesInABlockSplitItsPlot)
{
    // With both lanes the wave takes half of the 224 px and each lane a quarter, 56 px, of which
    // the lowest gives up 8.
    const auto both = blockLaneSplit ({ 127.0f, 0.0f, 500.0f, 224.0f }, { true, true });
    EXPECT_FLOAT_EQ (both.wave.getHeight(), 112.0f);
    EXPECT_FLOAT_EQ (both.gain.getY(), 112.0f);
    EXPECT_FLOAT_EQ (both.gain.getHeight(), 56.0f);
    EXPECT_FLOAT_EQ (both.delta.getY(), 168.0f);
    EXPECT_FLOAT_EQ (both.delta.getHeight(), 48.0f) << "the lowest lane ends 8 px above the bottom";

    const auto parts = inBlockLanes ({ 0.0f, 0.0f, 700.0f, 230.0f }, { true, true });
    EXPECT_FLOAT_EQ (parts.gain.getWidth(), 116.0f);
    EXPECT_FLOAT_EQ (parts.gain.getY(), 112.0f);
    EXPECT_FLOAT_EQ (parts.delta.getY(), 168.0f);

    // Too low for a lane's readouts: the lane's column part is left out.
    const auto low = inBlockLanes ({ 0.0f, 0.0f, 700.0f, 126.0f }, { true, true });
    // 126 - 6 = 120 px of plot leaves a lane a quarter, 30 px, under the 43 it needs.
    EXPECT_TRUE (low.gain.isEmpty());
    EXPECT_TRUE (low.delta.isEmpty());
    EXPECT_TRUE (inBlockLanes ({ 0.0f, 0.0f, 700.0f, 300.0f }, { false, false }).gain.isEmpty());

    EXPECT_FLOAT_EQ (laneLeastHeight (0, true), 69.0f);
    EXPECT_FLOAT_EQ (laneLeastHeight (1, true), 43.0f);
    EXPECT_FLOAT_EQ (laneLeastHeight (0, false), 43.0f);
    // A shortfall of 0.005 px is forgiven and one of 0.1 px is not; a lane without width has no
    // room however high it is.
    EXPECT_TRUE (laneHasRoom ({ 0.0f, 0.0f, 10.0f, 42.995f }, 1, true));
    EXPECT_FALSE (laneHasRoom ({ 0.0f, 0.0f, 10.0f, 42.9f }, 1, true));
    EXPECT_FALSE (laneHasRoom ({ 0.0f, 0.0f, 0.0f, 80.0f }, 1, true));
}

TEST (BlockGeometry, TimesMapThroughTheViewAndBackWithinTheTrack)
{
    Desk desk (Edition::one);
    desk.setView (0.25, 0.75);
    const juce::Rectangle<float> plot (100.0f, 0.0f, 400.0f, 50.0f);
    // The view spans 25 s to 75 s over 400 px, 8 px a second, so 50 s lies at 100 + 25 x 8 = 300.
    // A track of no length maps to the plot's left edge.
    EXPECT_FLOAT_EQ (xOfTime (50.0, plot, desk, 100.0), 300.0f);
    EXPECT_FLOAT_EQ (xOfTime (25.0, plot, desk, 100.0), 100.0f);
    EXPECT_FLOAT_EQ (xOfTime (50.0, plot, desk, 0.0), 100.0f);
    EXPECT_DOUBLE_EQ (timeAtX (300.0f, plot, desk, 100.0), 50.0);
    // Past the plot the time goes on past the view, and stops at the track's ends.
    EXPECT_DOUBLE_EQ (timeAtX (0.0f, plot, desk, 100.0), 12.5);
    // Unclamped, these would be 25 - 600 / 8 = -50 s and 25 + 1900 / 8 = 262.5 s.
    EXPECT_DOUBLE_EQ (timeAtX (-500.0f, plot, desk, 100.0), 0.0);
    EXPECT_DOUBLE_EQ (timeAtX (2000.0f, plot, desk, 100.0), 100.0);
    // A plot without width answers with the view's start, 0.25 x 100 s.
    EXPECT_DOUBLE_EQ (timeAtX (300.0f, { 100.0f, 0.0f, 0.0f, 50.0f }, desk, 100.0), 25.0);
}
