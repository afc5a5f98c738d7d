#pragma once

#include "dorvel/view/PlotLayer.h"

#include <cstdint>

namespace tamblet::dorvel
{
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
