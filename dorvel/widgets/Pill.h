#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::dorvel
{
/** A rounded control showing a text and/or a glyph that lights up in its value colour. A normal
    pill is a capsule with an outline; a compact one has no outline, a left-aligned text and a
    hover plate. It acts only through `onClick`, on a click (released without dragging) while
    enabled. */
class Pill : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A pill with `text` (may be empty), value colour `colour` and glyph kind `glyph` (0: none). */
    Pill (juce::String text, juce::Colour colour, int glyph);
    ~Pill() override;

    /** Called on a click; empty: the click is ignored. */
    std::function<void()> onClick;

    /** Sets the text; repaints only when it differs from the one shown. */
    void setText (const juce::String& newText);
    /** The text shown. */
    const juce::String& getText() const noexcept { return text; }
    /** Sets the value colour: the lit fill, the outline, a lit compact pill's glyph. */
    void setValueColour (juce::Colour newColour);
    /** Lights the pill up or down. */
    void setOn (bool shouldBeOn);
    /** Draws the text as a chooser: the text, two blanks and a caret. */
    void setSecondStyle (bool chooser);
    /** Sets the glyph kind (0: none). */
    void setGlyph (int kind);
    /** Puts the glyph before the text (true) or after it (false). */
    void setGlyphLeading (bool leading);
    /** Sets the glyph's size as a fraction of the pill's height. */
    void setGlyphScale (float scale);
    /** Switches to the compact style, which also sets the glyph scale (0.62 compact, 0.55 not). */
    void setCompact (bool shouldBeCompact);

    /** What the pill shows now besides its text: its glyph kind and lit state. */
    int getGlyph() const noexcept { return glyph; }
    bool isOn() const noexcept { return on; }

    /** The width the pill wants at `height` pixels high, so that its text and glyph fit. */
    int preferredWidth (int height) const;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void paintNormal (juce::Graphics& g);
    void paintCompact (juce::Graphics& g);
    void paintContent (juce::Graphics& g, juce::Rectangle<float> box, juce::Rectangle<float> textArea, float glyphSide,
                       juce::Colour textColour, juce::Colour glyphColour, float leadingGap, float trailingGap,
                       juce::Justification justification);

    juce::String text;
    juce::Colour colour;
    int glyph;
    bool on = false;
    bool secondStyle = false;
    bool glyphLeading = false;
    bool compact = false;
    bool hovered = false;
    float glyphScale = 0.55f;
};
} // namespace tamblet::dorvel
