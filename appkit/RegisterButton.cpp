/*
 * Sorts the mouse input on one register into a click handled by the JUCE button, a right press
 * reported through `onRightClick`, or a drag whose description carries the slot index. `mouseDrag`
 * decides when a press becomes a drag, and `dragging` then keeps the rest of the gesture from the
 * base class. As a drop target, the button reads the index back with `draggedIndex` and reports
 * the move through `onDrop`; its own slot number stays as it is.
 */
#include "appkit/RegisterButton.h"

namespace vantrel::appkit::chrome
{
namespace
{
constexpr float fontHeight = 12.5f;
// A press that moves this far or less stays a click.
constexpr float dragThreshold = 6.0f;
} // namespace

RegisterButton::RegisterButton (int index, const ChromeTheme& chromeTheme)
    : juce::TextButton (juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index))),
      slot (index),
      theme (chromeTheme)
{
}

void RegisterButton::setMarked (bool mark)
{
    if (mark != marked)
    {
        marked = mark;
        repaint();
    }
}

void RegisterButton::mouseDown (const juce::MouseEvent& event)
{
    // The base class does not see a right press, so the button is not drawn as held down and no
    // click follows.
    if (event.mods.isRightButtonDown())
    {
        if (onRightClick != nullptr)
            onRightClick();
        return;
    }
    juce::TextButton::mouseDown (event);
}

void RegisterButton::mouseDrag (const juce::MouseEvent& event)
{
    // The exact distance: JUCE's own rounds it, so a move of 6.4 px would stay a click.
    if (! dragging && ! event.mods.isRightButtonDown()
        && event.mouseDownPosition.getDistanceFrom (event.position) > dragThreshold)
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        {
            dragging = true;
            // The base class has seen the press but will not see the release, so its down state is
            // cleared here.
            setState (juce::Button::buttonNormal);
            // Given an empty image, JUCE drags a snapshot of the button.
            container->startDragging (juce::String (dragPrefix) + juce::String (slot), this,
                                      juce::ScaledImage (juce::Image(), 1.0));
            return;
        }
    }
    if (! dragging)
        juce::TextButton::mouseDrag (event);
}

void RegisterButton::mouseUp (const juce::MouseEvent& event)
{
    if (dragging)
    {
        // The release that ends a drag stops here; passed on, it could also count as a click on
        // the dragged register.
        dragging = false;
        return;
    }
    if (! event.mods.isRightButtonDown())
        juce::TextButton::mouseUp (event);
}

std::optional<int> RegisterButton::draggedIndex (const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (! text.startsWith (dragPrefix))
        return std::nullopt;
    const auto number = text.substring (juce::String (dragPrefix).length());
    // Signs and blanks are refused, and the limit of three digits keeps the value within 0 to 999.
    // Whether such a register exists is not checked, so `onDrop` has to expect an index beyond the
    // last one.
    if (number.isEmpty() || number.length() > 3 || ! number.containsOnly ("0123456789"))
        return std::nullopt;
    return number.getIntValue();
}

bool RegisterButton::isInterestedInDragSource (const SourceDetails& details)
{
    const auto from = draggedIndex (details);
    return from.has_value() && *from != slot;
}

void RegisterButton::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void RegisterButton::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void RegisterButton::itemDropped (const SourceDetails& details)
{
    // JUCE sends no `itemDragExit` after a drop, so the highlight has to be cleared here as well.
    dropHover = false;
    repaint();
    if (const auto from = draggedIndex (details); from.has_value() && onDrop != nullptr)
        onDrop (*from, slot);
}

void RegisterButton::paintButton (juce::Graphics& g, bool hovered, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const bool selected = getToggleState();

    if (selected)
    {
        g.setColour (theme.accent.withAlpha (down ? 0.7f : 1.0f));
        g.drawRoundedRectangle (x + 1.5f, y + 1.5f, w - 3.0f, h - 3.0f, 4.0f, 1.5f);
    }
    else if (hovered || down)
    {
        g.setColour (theme.text.withAlpha (down ? 0.16f : 0.08f));
        g.fillRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 4.0f);
    }

    // Selection outranks hovering: a selected register keeps its text colour under the mouse.
    juce::Colour colour = restingColour.value_or (theme.dimText);
    if (selected)
        colour = selectedColour.value_or (theme.brightText);
    else if (hovered)
        colour = hoveredColour.value_or (theme.text);
    g.setColour (colour);
    g.setFont (theme.typeface != nullptr ? juce::Font (theme.typeface).withHeight (fontHeight)
                                         : juce::Font (fontHeight, juce::Font::bold));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);

    if (marked)
    {
        g.setColour (theme.attention.withAlpha (isEnabled() ? 0.95f : 0.4f));
        g.fillEllipse (x + w - 7.0f, y + 3.0f, 4.0f, 4.0f);
    }
    if (dropHover)
    {
        g.setColour (theme.attention.withAlpha (0.9f));
        g.drawRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 4.0f, 2.0f);
    }
}
} // namespace vantrel::appkit::chrome
