#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantrel::appkit::chrome
{
/** The colours and type of a product window's chrome: the header row and plate, the cells, the
    menus. A plain record that every chrome component copies; the values are the kit's own, which
    a product replaces with its palette. */
struct ChromeTheme
{
    /** The header row, the brand plate, and (brightened by 0.25) the menus' background. */
    juce::Colour background { 0xff0e1014 };
    /** The hairline under the row and the plate. */
    juce::Colour line { 0x12ffffff };
    /** A selected register, the menu highlight (at alpha 0.35), a pressed step arrow. */
    juce::Colour accent { 0xff9778ff };
    /** A drop target's outline and the marked and modified dots. */
    juce::Colour attention { 0xffff8a3d };
    /** Hovered text, hover fills, menu text. */
    juce::Colour text { 0xffd8d8d8 };
    /** Resting button text, menu section headers. */
    juce::Colour dimText { 0x99ffffff };
    /** The text of a selected register. */
    juce::Colour brightText { 0xffffffff };
    /** The typeface of every chrome text; null for the kit's (the header fills it in). */
    juce::Typeface::Ptr typeface;
    /** Extra letter spacing, a fraction of the font height. */
    float tracking = 0.0f;
};
} // namespace vantrel::appkit::chrome
