#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** A borderless button of the transport and the header that draws one of nine glyphs: 0 to start,
    1 back, 2 stop, 3 play, 4 pause, 5 forward, 6 open file, 7 share, 8 output (a speaker). While
    hovered or pressed it shows a plate and its glyph turns `hotColour`; disabled, it is dimmed. Its
    tooltip is set through the tooltip client every `juce::Button` already is. */
class GlyphButton : public juce::Button
{
public:
    /** A button of glyph `kind`, named `buttonName`, with the pointing-hand cursor. */
    GlyphButton (int kind, const juce::String& buttonName);

    /** Switches the glyph (the transport switches play and pause) and repaints. */
    void setKind (int newKind);

    /** The glyph's colour at rest. */
    juce::Colour colour { 0xffa8a8b8 };
    /** The glyph's colour while hovered or pressed. */
    juce::Colour hotColour { juce::Colours::white };
    /** Above 0, kind 8 is drawn as a large outlined speaker this fraction of the button's side. */
    float speakerScale = 0.0f;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    int kind;
};
} // namespace tamblet::dorvel
