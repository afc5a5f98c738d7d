#pragma once

#include "dorvel/view/PlotLayer.h"

#include <optional>
#include <vector>

namespace tamblet::dorvel
{
/** The loudness curves, the over-target fill, the target line, the maximum mark and the legend. */
class CurveLayer : public PlotLayer
{
public:
    /** Draws the curves and, with labels shown, their labels and legend; nothing without a report. */
    void draw (juce::Graphics& g, const PlotFrame& frame) override;

    /** Draws one legend entry at the left of `legend` in the current font: a swatch 16 px wide and
        `swatchHeight` high in `colour`, then `word`; returns the area's new left edge. */
    static float placeLabel (juce::Graphics& g, juce::Rectangle<float>& legend, juce::Colour colour,
                             float swatchHeight, const juce::String& word);

    /** The path of a series of 100 ms loudness values over the frame's view. Values at or below
        -70 LUFS, and those before `firstIndex`, break the curve; with a `floor` each value is
        raised to it and each run is closed down to the floor line. */
    static juce::Path curvePath (const PlotFrame& frame, const std::vector<float>& series,
                                 std::size_t firstIndex, std::optional<double> floor);
};
} // namespace tamblet::dorvel
