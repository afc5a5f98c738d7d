#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::brimvale
{
// What the desk's popup cards share: the target lists and the masters panel are drawn alike and
// colour their loudness and ceiling numbers by the same bands.

/** Fills the card's bounds, shrunk by half a pixel, as a rounded rectangle in the popup fill and
    outlines it in the accent at alpha 0.55. */
void paintPopupCard (juce::Graphics& g, juce::Rectangle<float> bounds);

/** The plate under a hovered row: a rounded rectangle of corner 6 in the hover base brightened
    by `brightness`. */
void paintHoverPlate (juce::Graphics& g, juce::Rectangle<float> area, float brightness);

/** An integrated loudness's colour: blue at or below −19.5 LUFS, then green to −11.5, yellow to
    −10.5, orange to −9.5, red above. */
juce::Colour loudnessBandColour (double lufs) noexcept;

/** A true peak's colour: blue at or below −1.95 dBTP, green to −0.95, red above. */
juce::Colour truePeakBandColour (double dbtp) noexcept;
} // namespace tamblet::brimvale
