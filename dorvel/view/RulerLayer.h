#pragma once

#include "dorvel/view/PlotLayer.h"

namespace tamblet::dorvel
{
/** The time ruler under the plot. */
class RulerLayer : public PlotLayer
{
public:
    /** Draws the ruler's base line, ticks and times; nothing for an empty report. */
    void draw (juce::Graphics& g, const PlotFrame& frame) override;
};
} // namespace tamblet::dorvel
