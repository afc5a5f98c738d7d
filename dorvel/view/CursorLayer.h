#pragma once

#include "dorvel/view/PlotLayer.h"

namespace tamblet::dorvel
{
/** The play cursor. */
class CursorLayer : public PlotLayer
{
public:
    /** Draws the cursor line and its head when the position lies in the view. */
    void draw (juce::Graphics& g, const PlotFrame& frame) override;
};
} // namespace tamblet::dorvel
