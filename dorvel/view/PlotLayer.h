#pragma once

#include "dorvel/view/PlotFrame.h"

namespace tamblet::dorvel
{
/** One kind of mark of a loudness plot. A layer keeps no state between paints. */
class PlotLayer
{
public:
    /** Releases the layer. */
    virtual ~PlotLayer() = default;

    /** Draws the layer's marks of the frame. */
    virtual void draw (juce::Graphics& g, const PlotFrame& frame) = 0;

    /** True when the layer is drawn once in each channel row of a split plot. */
    virtual bool perRow() const { return false; }
};
} // namespace tamblet::dorvel
