#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit
{
/** A borderless icon button of the window header, named "icon", with the pointing-hand cursor.
    Its icons, drawn on a 24 × 24 grid with 2 px strokes: 8 enter full screen (four corner
    brackets), 9 leave full screen (the brackets turned inwards); other kinds draw only the plate.
    While hovered or pressed it shows a translucent white plate. Its tooltip is set through the
    tooltip client every `juce::Button` already is. */
class IconButton final : public juce::Button
{
public:
    /** A button of icon `kind`. */
    explicit IconButton (int kind);

    /** Switches the icon (full screen turns into leave full screen) and repaints. */
    void setKind (int newKind);
    int getKind() const noexcept { return kind; }

    /** The icon's colour (0xffc0c0c8 at first), dimmed to 0.82 at rest and 0.35 disabled;
        repaints. */
    void setIconColour (juce::Colour colour);
    juce::Colour getIconColour() const noexcept { return iconColour; }

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    int kind;
    juce::Colour iconColour { 0xffc0c0c8 };
};
} // namespace vantrel::appkit
