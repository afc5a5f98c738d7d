#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace tamblet::brimvale
{
class Desk;

/** Which lanes a block shows inside itself: first the gain-reduction lane, second the loudness
    difference lane (`Desk::lanesInBlock`). */
using BlockLanes = std::pair<bool, bool>;

/** The column parts of the lanes inside a block: each empty when the block does not show it. */
struct LaneColumns
{
    juce::Rectangle<float> gain;
    juce::Rectangle<float> delta;
};

/** A block's plot area: from 127 px right of the block's left edge to 2 px before its right
    edge, leaving 6 px at the bottom; the block's left 116 px are its column. The block stack, the
    lanes and the time ruler lay themselves out under the same area. */
juce::Rectangle<float> blockPlotArea (juce::Rectangle<float> block) noexcept;

/** The x of a time in seconds over the plot area, through the desk's view range; the area's
    left when the track has no length. */
float xOfTime (double seconds, juce::Rectangle<float> plot, const Desk& desk, double trackSeconds) noexcept;

/** The time in seconds under an x over the plot area, through the desk's view range, kept
    within the track (not within the view). */
double timeAtX (float x, juce::Rectangle<float> plot, const Desk& desk, double trackSeconds) noexcept;

/** The least column height of a layout mode: mode 0 112 (master) or 88 (original), 1 94 (a
    master's only; the original's falls through to mode 2), 2 70, 3 52, 4 30; 0 for any other. */
float columnHeightFor (bool isMaster, int mode) noexcept;

/** The first mode (0, 1, 2, 3; the original skipping 1) whose least height fits the height;
    else 4. */
int columnModeOf (float height, bool isMaster) noexcept;

/** The column's mode in a block: its usable height runs from the block's top to the first
    in-block lane's top, or with no lane to the plot area's bottom less 8 px. */
int columnModeFor (juce::Rectangle<float> block, BlockLanes lanes, bool isMaster) noexcept;

/** The column parts (116 px wide) of the lanes placed in the block; a lane too low for its
    readouts is empty, and both are when the first would begin less than 30 px below the block's
    top. */
LaneColumns inBlockLanes (juce::Rectangle<float> block, BlockLanes lanes) noexcept;

/** The least inner height (the block's height less 6 px) at which the block's column keeps the
    mode with these lanes inside it, rounded up to a whole pixel. */
int leastBlockHeight (bool isMaster, BlockLanes lanes, int mode) noexcept;

/** The parts of a block's inner area: the wave on top, then the gain-reduction lane, then the
    difference lane; a lane the block does not show is empty. */
struct LaneSplit
{
    juce::Rectangle<float> wave;
    juce::Rectangle<float> gain;
    juce::Rectangle<float> delta;
};

/** Lays a block's inner area out for its in-block lanes: a quarter each with both lanes (the
    difference lane lowest), a third with one; each lane ends 8 px above the area's bottom. */
LaneSplit blockLaneSplit (juce::Rectangle<float> inner, BlockLanes lanes) noexcept;

/** The least inner height at which a lane's info column shows its readouts: 13 px per row plus
    17, with four rows for the gain-reduction lane (kind 0) as a lane of its own and two
    otherwise (inside a block the four devices sit in two columns). */
float laneLeastHeight (int kind, bool asLane) noexcept;

/** The area has a size and is tall enough for the lane's readouts. */
bool laneHasRoom (juce::Rectangle<float> area, int kind, bool asLane) noexcept;
} // namespace tamblet::brimvale
