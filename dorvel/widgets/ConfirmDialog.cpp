/*
 * Runs a modal-style overlay through one cycle: a message is stored and laid out over a parent, a
 * button, key or outside click answers it, and the overlay hides again. Every way of closing goes
 * through dismiss, which drops the callbacks, the hosted panel and the parent; the button handlers
 * therefore take their callback out first and run it last. Layout and painting share the box, the
 * body height and the message layout, so their spacings must agree. The dialog listens to its
 * parent and its panel to follow their sizes and to survive their deletion.
 */
#include "dorvel/widgets/ConfirmDialog.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
constexpr int buttonHeight = 34;
constexpr int padding = 20;
constexpr float corner = 14.0f;
constexpr float smallTextHeight = 13.5f;

juce::String words (std::string_view key)
{
    return i18n::Phrasebook::instance().words (key);
}
} // namespace

ConfirmDialog::Message okMessage (const juce::String& title, const juce::String& message)
{
    ConfirmDialog::Message notice;
    notice.kind = ConfirmDialog::notice;
    notice.title = title;
    notice.message = message;
    notice.confirmText = words ("ok");
    return notice;
}

ConfirmDialog::Message choiceMessage (const juce::String& title, const juce::String& message,
                                      const juce::String& confirmText, const juce::String& otherText)
{
    ConfirmDialog::Message choice;
    choice.kind = ConfirmDialog::choice;
    choice.title = title;
    choice.message = message;
    choice.confirmText = confirmText;
    choice.otherText = otherText;
    return choice;
}

ConfirmDialog::ConfirmDialog()
    : confirm ({}, softRedColour, 0),
      other (words ("cancel"), mutedColour, 0)
{
    confirm.onClick = [this] { confirmPressed(); };
    other.onClick = [this] { otherPressed(); };
    addAndMakeVisible (confirm);
    addAndMakeVisible (other);
    setWantsKeyboardFocus (true);
    setVisible (false);
}

// The panel is deleted with the members, after this body has run. Were the dialog still its
// listener then, the panel would report its deletion to a half-destroyed object.
ConfirmDialog::~ConfirmDialog()
{
    if (parent != nullptr)
        parent->removeComponentListener (this);
    if (panel != nullptr)
        panel->removeComponentListener (this);
}

void ConfirmDialog::ask (juce::Component& newParent, Message message, std::function<void()> onConfirm,
                         std::function<void()> onOther)
{
    // Closing the open message first deletes its panel and hands back any focus the dialog held,
    // so the focus recorded further down is the one from outside the dialog.
    if (isVisible())
        dismiss();

    current = std::move (message);
    // Callbacks that the kind does not use are dropped here, so confirmPressed and otherPressed
    // need no check of the kind before calling them.
    confirmCallback = current.kind == notice ? nullptr : std::move (onConfirm);
    otherCallback = current.kind == choice ? std::move (onOther) : nullptr;
    armed = false;
    armedAt = 0;

    const bool positive = current.kind == notice || current.kind == choice;
    confirm.setText (current.confirmText);
    confirm.setValueColour (positive ? accentColour : softRedColour);
    confirm.setOn (false);
    other.setText (current.kind == choice ? current.otherText : words ("cancel"));
    other.setValueColour (current.kind == choice ? accentColour : mutedColour);
    other.setVisible (current.kind != notice);

    if (parent != nullptr)
        parent->removeComponentListener (this);
    parent = &newParent;
    newParent.addComponentListener (this);
    newParent.addAndMakeVisible (this);
    setBounds (newParent.getLocalBounds());
    toFront (false);
    // setBounds leads to resized only when the size changes. A new message over a parent of the
    // same size would otherwise keep the previous layout.
    layOut();
    repaint();

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus already inside the dialog is not recorded, since dismiss could not usefully return it
    // to something that is about to be hidden.
    if (focused != this && ! isParentOf (focused))
        focusBefore = focused;
    if (isShowing())
        grabKeyboardFocus();
}

void ConfirmDialog::showPanel (juce::Component& newParent, const juce::String& title,
                               std::unique_ptr<juce::Component> newPanel)
{
    // This must come before the new panel is stored: when the dialog is open, ask dismisses it,
    // and that deletes whatever panel is hosted at that moment.
    ask (newParent, okMessage (title, {}), nullptr, nullptr);
    if (panel != nullptr)
    {
        panel->removeComponentListener (this);
        removeChildComponent (panel.get());
    }
    panel = std::move (newPanel);
    if (panel != nullptr)
    {
        addAndMakeVisible (*panel);
        panel->addComponentListener (this);
    }
    layOut();
    repaint();
}

// Clears both callbacks without running them, so a caller that wants one to run must move it out
// beforehand.
void ConfirmDialog::dismiss()
{
    if (parent != nullptr)
        parent->removeComponentListener (this);
    parent = nullptr;
    confirmCallback = nullptr;
    otherCallback = nullptr;
    armed = false;

    // Asked before the panel goes: a panel that held the focus would take the answer with it.
    const bool heldFocus = hasKeyboardFocus (true);
    if (panel != nullptr)
    {
        panel->removeComponentListener (this);
        removeChildComponent (panel.get());
        panel.reset();
    }
    setVisible (false);
    // Focus goes back only when the dialog held it, so a component that took it meanwhile keeps
    // it. The safe pointer reads null if the earlier component has been deleted.
    if (heldFocus && focusBefore != nullptr && focusBefore->isShowing())
        focusBefore->grabKeyboardFocus();
    focusBefore = nullptr;
}

// Return on a dangerous question or a choice is taken but does nothing: those need a press on a
// button.
bool ConfirmDialog::handleKey (const juce::KeyPress& key)
{
    if (! isVisible() || key.getModifiers().isCtrlDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        dismiss();
    else if (key.getKeyCode() == juce::KeyPress::returnKey
             && (current.kind == question || current.kind == notice))
        confirmPressed();
    return true;
}

bool ConfirmDialog::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key);
}

void ConfirmDialog::mouseUp (const juce::MouseEvent& event)
{
    // The box is in the dialog's own coordinates, as is the event position, so this separates the
    // dimmed surround from the box.
    if (isClick (event) && ! box.contains (event.getPosition()))
        dismiss();
}

void ConfirmDialog::confirmPressed()
{
    if (! isVisible())
        return;
    if (current.kind == dangerousQuestion)
    {
        const std::uint32_t now = clock ? clock() : juce::Time::getMillisecondCounter();
        // The first press only arms: it swaps the text and colour, notes the time and leaves the
        // dialog open with its callback intact.
        if (! armed)
        {
            armed = true;
            armedAt = now;
            confirm.setText (current.otherText);
            confirm.setValueColour (dangerColour);
            confirm.setOn (true);
            repaint();
            return;
        }
        // A double click on the button must not arm and confirm at once. Unsigned arithmetic
        // keeps the difference right across the counter's wrap.
        if (now - armedAt < static_cast<std::uint32_t> (juce::MouseEvent::getDoubleClickTimeout()))
            return;
    }
    // The callback is moved out because dismiss clears it, and runs last because it may call ask,
    // which stores new callbacks and shows the dialog again.
    auto callback = std::exchange (confirmCallback, nullptr);
    dismiss();
    if (callback)
        callback();
}

void ConfirmDialog::otherPressed()
{
    if (! isVisible())
        return;
    auto callback = std::exchange (otherCallback, nullptr);
    dismiss();
    if (callback)
        callback();
}

juce::TextLayout ConfirmDialog::layMessage (float width) const
{
    juce::AttributedString text;
    text.append (current.message, uiFont (smallTextHeight, 0), mutedColour);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (text, width);
    return layout;
}

void ConfirmDialog::resized()
{
    layOut();
}

// Works from the top down: the message is wrapped to the content width, its height gives the body
// height, and that with the panel's height gives the box. The panel and buttons are then placed
// from the box. Uses the kind, the armed state and the visibility of the other button, so ask sets
// these first.
void ConfirmDialog::layOut()
{
    const int w = getWidth();
    // Leaves 24 px on each side, up to 560 px: a width of 800 gives a box of 560 and a content
    // width of 520, a width of 300 gives 252 and 212.
    const int boxWidth = w < 49 ? 0 : std::min (w - 48, 560);
    const int contentWidth = std::max (boxWidth - 2 * padding, 0);

    messageLayout = layMessage (static_cast<float> (contentWidth));
    const auto rowCount = static_cast<int> (current.rows.size());
    // A message 32.4 px high with two rows gives 33 + 8 + 48 = 89. The 8 px gap exists only when
    // there are rows, as in paint.
    bodyHeight = static_cast<int> (std::ceil (messageLayout.getHeight())) + (rowCount > 0 ? 8 : 0) + 24 * rowCount;
    const int panelHeight = panel != nullptr ? panel->getHeight() : 0;
    // The 124 is 50 above the body (padding 20, title 24, gap 6), 54 below (button 34, padding 20)
    // and 20 left between the content and the buttons.
    box = getLocalBounds().withSizeKeepingCentre (boxWidth, panelHeight + bodyHeight + 124);

    // The panel keeps its own height and gets the content width. A changed width comes back
    // through componentMovedOrResized and lays out again; setting the same bounds a second time
    // reports no change, which ends the recursion.
    if (panel != nullptr)
        panel->setBounds (box.getX() + padding, box.getY() + 50 + bodyHeight, contentWidth, panel->getHeight());

    // The buttons stand at the right of the content, the other answer last.
    const int top = box.getBottom() - padding - buttonHeight;
    int right = box.getX() + padding + contentWidth;
    int left = contentWidth;
    if (other.isVisible())
    {
        // The other button is served first and confirm gets what remains. With 520 px and a 90 px
        // button, 420 remain after the gap of 10; with only 60 px it takes all 60 and confirm is
        // left with a width of 0.
        const int width = std::min (other.preferredWidth (buttonHeight), left);
        other.setBounds (right - width, top, width, buttonHeight);
        left -= width;
        const int gap = std::min (10, left);
        left -= gap;
        right -= width + gap;
    }
    int wanted = confirm.preferredWidth (buttonHeight);
    if (current.kind == dangerousQuestion)
    {
        // Measured with both texts, so arming does not resize the button.
        confirm.setText (current.confirmText);
        wanted = confirm.preferredWidth (buttonHeight);
        confirm.setText (current.otherText);
        wanted = std::max (wanted, confirm.preferredWidth (buttonHeight));
        confirm.setText (armed ? current.otherText : current.confirmText);
    }
    const int width = std::min (wanted, left);
    confirm.setBounds (right - width, top, width, buttonHeight);
}

void ConfirmDialog::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour.withAlpha (0.6f));
    if (box.getWidth() <= 0)
        return;

    juce::Path outline;
    outline.addRoundedRectangle (box.toFloat(), corner);
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 28, { 0, 10 }).drawForPath (g, outline);

    // The half-pixel shift and the size less 1 centre the 1 px border on pixel middles, so it
    // covers whole pixels and stays inside the box.
    const auto plate = box.toFloat().translated (0.5f, 0.5f).withSize (box.getWidth() - 1.0f, box.getHeight() - 1.0f);
    g.setColour (raisedColour);
    g.fillRoundedRectangle (plate, corner);
    g.setColour ((armed ? dangerColour : accentColour).withAlpha (0.55f));
    g.drawRoundedRectangle (plate, corner, 1.0f);

    // The strips cut from this rectangle repeat the heights used in layOut (24, 6, message, 8, 24
    // per row); changing one side alone would run the rows into the panel or the buttons.
    auto content = juce::Rectangle<int> (box.getX() + padding, box.getY() + padding, std::max (box.getWidth() - 2 * padding, 0),
                                         std::max (box.getHeight() - 2 * padding, 0));
    g.setColour (textColour);
    g.setFont (uiFont (16.0f, 1));
    g.drawText (current.title, content.removeFromTop (24), juce::Justification::centredLeft, true);

    content.removeFromTop (6);
    messageLayout.draw (g, content.removeFromTop (static_cast<int> (std::ceil (messageLayout.getHeight()))).toFloat());

    if (current.rows.empty())
        return;
    content.removeFromTop (8);
    const auto labelFont = uiFont (smallTextHeight, 1);
    const auto valueFont = uiFont (smallTextHeight, 0);
    float widest = 0.0f;
    for (const auto& row : current.rows)
        widest = std::max (widest, textWidthIn (labelFont, row.first));
    // All values start at one column, 18 px after the widest label. The limit to the content width
    // leaves the values no room rather than letting labels leave the box.
    const int labelWidth = std::min (static_cast<int> (std::ceil (widest + 18.0f)), content.getWidth());
    for (const auto& row : current.rows)
    {
        auto line = content.removeFromTop (24);
        g.setColour (textColour);
        g.setFont (labelFont);
        g.drawText (row.first, line.removeFromLeft (labelWidth), juce::Justification::centredLeft, true);
        g.setColour (mutedColour);
        g.setFont (valueFont);
        g.drawText (row.second, line, juce::Justification::centredLeft, true);
    }
}

// Moves are ignored, since the overlay is placed in its parent's coordinates. A parent's new size
// reaches layOut through resized, while a panel's new height changes the box without resizing the
// dialog, so that case lays out and repaints itself.
void ConfirmDialog::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized)
        return;
    if (&component == parent.getComponent())
        setBounds (component.getLocalBounds());
    else if (&component == panel.get())
    {
        layOut();
        repaint();
    }
}

void ConfirmDialog::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    if (&component == parent.getComponent())
        parent = nullptr;
    // A hosted panel that someone else deletes is no longer the dialog's to delete.
    if (&component == panel.get())
        (void) panel.release();
}
} // namespace tamblet::dorvel
