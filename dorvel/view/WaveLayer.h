#pragma once

#include "dorvel/view/PlotLayer.h"

namespace tamblet::dorvel
{
/** The waveform, one bar per display column, drawn in each channel row. */
class WaveLayer : public PlotLayer
{
public:
    /** Draws the frame's columns in its wave method and scale. */
    void draw (juce::Graphics& g, const PlotFrame& frame) override;

    /** Always true: each channel row has its own wave. */
    bool perRow() const override { return true; }
};
} // namespace tamblet::dorvel
