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
    explicit FlatItem (const ChromeTheme& theme);

    /** The theme's typeface at `fontHeight`, else JUCE's default font of that height. */
    juce::Font font() const;

    /** The text's width in `font` with the theme's tracking between its glyphs. */
    float textWidth (const juce::String& text) const;

    /** The text as it fits into `width` px (less the prefix and its gap when there is one): as it
        is when it fits, else cut at its end, trailing blanks trimmed, and followed by "...", down to
        "..." alone. */
    juce::String elided (const juce::String& text, float width) const;

    float fontHeight = 12.0f;
    bool elide = false;
    juce::String prefix;

protected:
    void paintButton (juce::Graphics& g, bool hovered, bool down) override;

private:
    ChromeTheme theme;
};
} // namespace vantrel::appkit::chrome
