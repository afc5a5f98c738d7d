#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::dorvel
{
/** The interface font of `height` pixels; `style` 1 is bold, any other value plain. */
juce::Font uiFont (float height, int style);

/** The width in pixels of `text` laid out on one line in `font`, trailing blanks included. */
float textWidthIn (const juce::Font& font, const juce::String& text);
} // namespace tamblet::dorvel
