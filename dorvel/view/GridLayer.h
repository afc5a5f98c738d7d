#pragma once

#include "dorvel/view/PlotLayer.h"

#include <cstdint>
#include <vector>

namespace tamblet::dorvel
{
/** A label of a grid: its text and the box it is drawn in, as wide as the text. */
struct GridLabel
{
    juce::String text;
    juce::Rectangle<float> box;
};

/** The labels of the wave's dB grid as `GridLayer` (mode 0) draws them: above their lines (below
    them in a channel row), the lower of two closer than 22 px left out, each moved right past the
    frame's kept-clear areas it meets, and left out when no room is left before the plot's right
    edge. */
std::vector<GridLabel> decibelLabels (const PlotFrame& frame);

/** The labels of the loudness grid (mode 1) at the plot's right edge, each moved left past the
    frame's kept-clear areas it meets, and left out when no room is left after the plot's left
    edge. */
std::vector<GridLabel> loudnessLabels (const PlotFrame& frame);

/** The dB grid of the wave (mode 0, drawn in each channel row) or the loudness grid (mode 1). */
class GridLayer : public PlotLayer
{
public:
    /** A grid of the given mode: 0 the wave's dB grid, 1 the loudness grid. */
    explicit GridLayer (std::int32_t gridMode) : mode (gridMode) {}

    /** Draws the grid lines and their labels. */
    void draw (juce::Graphics& g, const PlotFrame& frame) override;

    /** True for the wave's dB grid. */
    bool perRow() const override { return mode == 0; }

    std::int32_t mode = 0; ///< 0 the wave's dB grid, 1 the loudness grid
};
} // namespace tamblet::dorvel
