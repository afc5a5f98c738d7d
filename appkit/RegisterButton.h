#pragma once

#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vantrel::appkit::chrome
{
/** One lettered compare register of the header ("A", "B", ...): clicked to select it, pressed
    with the right button for its menu, and dragged onto another register to move it there. It is
    selected while its toggle state is on. */
class RegisterButton final : public juce::TextButton, public juce::DragAndDropTarget
{
public:
    /** The text of a register's drag, followed by the dragged register's index in decimal. */
    static constexpr const char* dragPrefix = "vantrel.appkit.chrome/register:";

    /** The register of slot `index`, lettered "A" + `index`. */
    RegisterButton (int index, const ChromeTheme& theme);

    /** Its slot. */
    int index() const noexcept { return slot; }

    /** Shows or hides the marked dot in its top right corner. */
    void setMarked (bool marked);
    bool isMarked() const noexcept { return marked; }

    /** Whether a drag of this register runs. */
    bool isDragging() const noexcept { return dragging; }
    /** Whether another register's drag hovers over this one. */
    bool isDropHover() const noexcept { return dropHover; }

    /** Text colours at rest, under the mouse and when selected; unset, the theme's dim, normal and
        bright text. */
    std::optional<juce::Colour> restingColour, hoveredColour, selectedColour;

    /** Told when the right button is pressed on it. */
    std::function<void()> onRightClick;
    /** Told (from, to) when register `from` is dropped on this one, `to` being its own index. */
    std::function<void (int from, int to)> onDrop;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

protected:
    void paintButton (juce::Graphics& g, bool hovered, bool down) override;

private:
    /** The index a drag description names, or none when it is not a register's drag. */
    static std::optional<int> draggedIndex (const SourceDetails& details);

    int slot;
    ChromeTheme theme;
    bool marked = false;
    bool dragging = false;
    bool dropHover = false;
};
} // namespace vantrel::appkit::chrome
