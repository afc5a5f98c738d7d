#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::dorvel
{
/** The colour brightened by `amount`: each colour channel c becomes 255 − (255 − c)/(1 + amount),
    cut to a whole number; the alpha is kept. An amount of 0 leaves the colour as it is. */
juce::Colour brightened (juce::Colour colour, float amount);

/** Fills the translucent plate that marks a hovered control: the area inset by 1 px as a rounded
    rectangle of corner 4 in 0x18ffffff. */
void fillHoverPlate (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace tamblet::dorvel
