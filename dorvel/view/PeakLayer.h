#pragma once

#include "dorvel/view/PlotLayer.h"

namespace tamblet::dorvel
{
/** The true-peak marks of the columns above the service's ceiling and the ceiling line. */
class PeakLayer : public PlotLayer
{
public:
    /** Draws the marks, the ceiling line and its label; nothing without a service. */
    void draw (juce::Graphics& g, const PlotFrame& frame) override;
};
} // namespace tamblet::dorvel
