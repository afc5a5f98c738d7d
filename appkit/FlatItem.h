#pragma once

#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome
{
/** A flat text button of the chrome, its text letter-spaced by the theme's tracking, shortened
    with "..." when `elide` is on and it does not fit, and led by a dimmer `prefix` when one is
    set. */
class FlatItem final : public juce::TextButton
{
public:
    /** An item in the theme's colours, typeface and tracking. */
    explicit FlatItem (const ChromeTheme& theme);

    /** The theme's typeface at `fontHeight`, else JUCE's default font of that height. */
    juce::Font font() const;

    /** The text's width in `font` with the theme's tracking between its glyphs. */
    float textWidth (const juce::String& text) const;

    /** The text as it fits into `width` px (less the prefix and its gap when there is one): as it
        is when it fits, else cut at its end, trailing blanks trimmed, and followed by "...", down to
        "..." alone. */
    juce::String elided (const juce::String& text, float width) const;

    /** The text's height in px. */
    float fontHeight = 12.0f;
    /** Whether a text too wide for the item is shortened. */
    bool elide = false;
    /** Drawn before the text at half its alpha; empty for none. */
    juce::String prefix;

protected:
    void paintButton (juce::Graphics& g, bool hovered, bool down) override;

private:
    ChromeTheme theme;
};
} // namespace vantrel::appkit::chrome
