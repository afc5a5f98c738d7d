/*
 * Turns a block's rectangle into places for its column, plot and in-block lanes, and maps times to
 * x and back. `blockPlotArea` cuts out the plot, `blockLaneSplit` divides it from the bottom up,
 * and `inBlockLanes` moves each lane's rows over to the column. `columnModeFor` then picks the
 * column's mode from the height left above the first lane, while `leastBlockHeight` solves the
 * same layout backwards, so a change to a share or margin must be made in both directions. The
 * functions share constants but no state.
 */
#include "brimvale/screens/desk/BlockGeometry.h"

#include "brimvale/desk/Desk.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
constexpr float columnWidth = 116.0f;
/** The least in-block lane: either kind inside a block shows two rows of readouts. */
constexpr int laneInBlockKind = 1;

float innerBottom (juce::Rectangle<float> block) noexcept
{
    // A block lower than 6 px yields its own top, so the heights derived from it clamp to empty.
    return block.getY() + std::max (block.getHeight() - 6.0f, 0.0f);
}

/** The lane's column part: the column's width from the lane's top, ending where the lane ends
    or 8 px above the block's inner bottom; empty when too low for the lane's readouts. */
juce::Rectangle<float> columnPart (juce::Rectangle<float> block, juce::Rectangle<float> lane, int kind) noexcept
{
    // A lane has the plot's width, so a block 129 px wide or less, whose plot is empty, loses the
    // column parts too.
    if (lane.isEmpty())
        return {};
    const float top = lane.getY();
    const float bottom = std::min (lane.getBottom(), innerBottom (block) - 8.0f);
    const juce::Rectangle<float> part (block.getX(), top, columnWidth, std::max (bottom - top, 0.0f));
    return laneHasRoom (part, kind, false) ? part : juce::Rectangle<float>();
}
} // namespace

juce::Rectangle<float> blockPlotArea (juce::Rectangle<float> block) noexcept
{
    const float x = block.getX(), w = block.getWidth();
    const float right = x + w - 2.0f;
    // In a narrow block the left edge is pinned to the right one, giving width 0 and not a
    // negative width.
    return { std::min (right, x + 127.0f), block.getY(), std::max (right - (x + 127.0f), 0.0f),
             std::max (block.getHeight() - 6.0f, 0.0f) };
}

float xOfTime (double seconds, juce::Rectangle<float> plot, const Desk& desk, double trackSeconds) noexcept
{
    const double span = desk.viewTo() - desk.viewFrom();
    // Written as negated comparisons so that NaN is caught as well as zero and negative lengths.
    if (! (trackSeconds > 0.0) || ! (span > 0.0))
        return plot.getX();
    // The view is held as fractions of the track: with a view of 0.25 to 0.75, second 100 of 200
    // lands halfway across. The result is not clamped, so times outside the view fall outside the
    // plot.
    return plot.getX()
         + static_cast<float> (static_cast<double> (plot.getWidth()) * (seconds / trackSeconds - desk.viewFrom()) / span);
}

double timeAtX (float x, juce::Rectangle<float> plot, const Desk& desk, double trackSeconds) noexcept
{
    // A plot without width gives the view's start.
    const double fraction = plot.getWidth() > 0.0f ? static_cast<double> (x - plot.getX()) / plot.getWidth() : 0.0;
    const double t = std::clamp (desk.viewFrom() + fraction * (desk.viewTo() - desk.viewFrom()), 0.0, 1.0);
    return t * trackSeconds;
}

float columnHeightFor (bool isMaster, int mode) noexcept
{
    switch (mode)
    {
        case 0: return isMaster ? 112.0f : 88.0f;
        case 1: return isMaster ? 94.0f : 70.0f; // the original has no mode 1 and takes mode 2's
        case 2: return 70.0f;
        case 3: return 52.0f;
        case 4: return 30.0f;
        default: return 0.0f;
    }
}

int columnModeOf (float height, bool isMaster) noexcept
{
    for (int mode = 0; mode < 4; ++mode)
    {
        // For the original, mode 1 has mode 2's height, so without the skip 70 px would return 1.
        if (mode == 1 && ! isMaster)
            continue;
        // The 0.01 px slack absorbs float rounding from the lane split. At 90 px a master gets
        // mode 2, the original mode 0.
        if (columnHeightFor (isMaster, mode) <= height + 0.01f)
            return mode;
    }
    return 4;
}

int columnModeFor (juce::Rectangle<float> block, BlockLanes lanes, bool isMaster) noexcept
{
    const auto parts = inBlockLanes (block, lanes);
    float bottom = innerBottom (block) - 8.0f;
    // Gain lies above delta, so it is tested first.
    if (! parts.gain.isEmpty())
        bottom = parts.gain.getY();
    else if (! parts.delta.isEmpty())
        bottom = parts.delta.getY();
    return columnModeOf (bottom - block.getY(), isMaster);
}

LaneColumns inBlockLanes (juce::Rectangle<float> block, BlockLanes lanes) noexcept
{
    const auto split = blockLaneSplit (blockPlotArea (block), lanes);
    LaneColumns parts { columnPart (block, split.gain, 0), columnPart (block, split.delta, 1) };
    const auto& first = parts.gain.isEmpty() ? parts.delta : parts.gain;
    if (! first.isEmpty() && first.getY() - block.getY() < columnHeightFor (true, 4) - 0.01f)
        return {};
    return parts;
}

int leastBlockHeight (bool isMaster, BlockLanes lanes, int mode) noexcept
{
    const double base = columnHeightFor (isMaster, mode);
    const int n = (lanes.first ? 1 : 0) + (lanes.second ? 1 : 0);
    double least = base + 8.0;
    if (n > 0)
    {
        const double share = n == 1 ? 1.0 / 3.0 : 0.25;
        const double lane = laneLeastHeight (laneInBlockKind, false);
        // The column keeps two thirds beside one lane, half beside two: a master's mode 0 with
        // both needs 112 / 0.5 = 224.
        least = std::max (least, base / (1.0 - n * share));
        // The 8 px margin is charged to the lowest lane only, which is gain when delta is hidden.
        if (lanes.first)
            least = std::max (least, (lane + (lanes.second ? 0.0 : 8.0)) / share);
        if (lanes.second)
            least = std::max (least, (lane + 8.0) / share);
    }
    // The thirds are not exact in binary: 112 / (2/3) must round up to 168, not 169.
    return static_cast<int> (std::ceil (least - 1.0e-6));
}

LaneSplit blockLaneSplit (juce::Rectangle<float> inner, BlockLanes lanes) noexcept
{
    LaneSplit split;
    const int n = (lanes.first ? 1 : 0) + (lanes.second ? 1 : 0);
    const float h = std::max (inner.getHeight(), 0.0f);
    const float share = n == 2 ? h / 4.0f : h / 3.0f;
    const float end = inner.getBottom() - 8.0f;
    float bottom = inner.getY() + h;
    // Carves a share off the bottom, shortening only what crosses `end`. With 240 px and both
    // lanes, delta gets 180 to 232, gain 120 to 180, the wave 0 to 120.
    const auto take = [&] {
        const float height = std::min (share, bottom - inner.getY());
        const float top = bottom - height;
        const juce::Rectangle<float> lane (inner.getX(), top, inner.getWidth(), std::max (std::min (bottom, end) - top, 0.0f));
        bottom = top;
        return lane;
    };
    if (lanes.second)
        split.delta = take();
    if (lanes.first)
        split.gain = take();
    split.wave = { inner.getX(), inner.getY(), inner.getWidth(), std::max (bottom - inner.getY(), 0.0f) };
    return split;
}

float laneLeastHeight (int kind, bool asLane) noexcept
{
    const int rows = kind == 0 && asLane ? 4 : 2;
    return 13.0f * static_cast<float> (rows) + 17.0f;
}

bool laneHasRoom (juce::Rectangle<float> area, int kind, bool asLane) noexcept
{
    return area.getWidth() > 0.0f && area.getHeight() > 0.0f && area.getHeight() >= laneLeastHeight (kind, asLane) - 0.01f;
}
} // namespace tamblet::brimvale
