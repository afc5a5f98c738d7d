/*
 * Shows three text chips that each open a menu for one field of the model's wave view. A chip
 * stores no value: its label and its menu are built from the model whenever they are needed.
 * Choosing an item writes a changed view into the model, and the model's `waveViewChanged` call
 * makes the bar measure its labels again, repaint and have its parent lay itself out.
 */
#include "dorvel/widgets/WaveViewBar.h"

#include "dorvel/app/WaveWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"
#include "dorvel/widgets/PillText.h"
#include "dorvel/widgets/Popups.h"

#include <algorithm>
#include <utility>

namespace tamblet::dorvel
{
namespace
{
constexpr int chipGap = 14;

juce::Font chipFont() { return uiFont (12.5f, juce::Font::plain); }

/** A chip's text width: the label, one blank and the caret. */
int labelWidth (const juce::String& label)
{
    return juce::roundToInt (textWidth (chipFont(), label, 1));
}

juce::String colourWords (int colour)
{
    // Any value other than 1 reads as the spectrum.
    return i18n::Phrasebook::instance().words (colour == 1 ? "colourOne" : "colourSpectrum");
}

/** Adds one item per value of a wave view field: its words, ticked when it is the model's, and
    choosing it sets that field of a copy of the model's view. */
void addChoices (juce::PopupMenu& menu, TrackModel& model, int count, int WaveView::*field,
                 const std::function<juce::String (int)>& words)
{
    // The pointer to a member lets one loop serve all three fields. Items stand for the values 0
    // to `count` - 1, so `words` must know each of them.
    for (int value = 0; value < count; ++value)
    {
        juce::PopupMenu::Item item (words (value));
        item.setEnabled (true);
        item.setTicked (model.waveView().*field == value);
        // Runs after the menu has been shown asynchronously, so the model must still exist then.
        // The view is read at that moment, not when the menu was built, which keeps later changes
        // to the other fields.
        item.setAction ([&model, field, value] {
            WaveView view = model.waveView();
            view.*field = value;
            model.setWaveView (view);
        });
        menu.addItem (std::move (item));
    }
}
} // namespace

WaveViewBar::Chip::Chip (std::function<juce::String()> label_, std::function<void (juce::PopupMenu&)> fillMenu_,
                         juce::LookAndFeel* popupLook_)
    : labelText (std::move (label_)), fillMenu (std::move (fillMenu_)), popupLook (popupLook_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::String WaveViewBar::Chip::label() const
{
    return labelText ? labelText() : juce::String();
}

// Built afresh at each click, so the tick marks the value the model holds then.
juce::PopupMenu WaveViewBar::Chip::menu() const
{
    juce::PopupMenu shown;
    shown.setLookAndFeel (popupLook);
    if (fillMenu)
        fillMenu (shown);
    return shown;
}

void WaveViewBar::Chip::paint (juce::Graphics& g)
{
    g.setFont (chipFont());
    g.setColour (hovered ? juce::Colours::white : mutedColour);
    drawPillText (g, label(), 1, getLocalBounds().toFloat(), juce::Justification::centredLeft);
}

void WaveViewBar::Chip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void WaveViewBar::Chip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void WaveViewBar::Chip::mouseUp (const juce::MouseEvent& e)
{
    // The items carry their own actions, so the chosen id is not needed.
    if (isClick (e))
        popups::show (menu(), juce::PopupMenu::Options().withTargetComponent (this), nullptr);
}

WaveViewBar::WaveViewBar (TrackModel& model_, juce::LookAndFeel* menuLook_) : model (model_), menuLook (menuLook_)
{
    // The numbers 4, 6 and 2 are how many values each menu offers. All three chips must exist
    // before the model is given this listener, as `relayout` reads every one of them.
    chips[0] = std::make_unique<Chip> (
        [this] { return waveMethodWords (model.waveView().method); },
        [this] (juce::PopupMenu& menu) { addChoices (menu, model, 4, &WaveView::method, waveMethodWords); }, menuLook);
    chips[1] = std::make_unique<Chip> (
        [this] { return scaleWords (model.waveView().scale); },
        [this] (juce::PopupMenu& menu) { addChoices (menu, model, 6, &WaveView::scale, scaleWords); }, menuLook);
    chips[2] = std::make_unique<Chip> (
        [this] { return colourWords (model.waveView().colour); },
        [this] (juce::PopupMenu& menu) { addChoices (menu, model, 2, &WaveView::colour, colourWords); }, menuLook);

    kept.tip (*chips[0], "waveMethodTip");
    kept.tip (*chips[1], "scaleTip");
    kept.tip (*chips[2], "colourTip");
    kept.keep ([this] { relayout(); });
    for (auto& c : chips)
        addAndMakeVisible (*c);
    model.listeners().add (this);
}

WaveViewBar::~WaveViewBar()
{
    model.listeners().remove (this);
}

int WaveViewBar::preferredWidth() const
{
    int width = 0;
    // Must add up the same parts as `resized`. Labels of 60, 50 and 40 px give 150 + 3 × (4 + 14)
    // = 204, the gap after the last chip included.
    for (const auto& c : chips)
        width += labelWidth (c->label()) + 4 + chipGap;
    return width;
}

void WaveViewBar::resized()
{
    auto area = getLocalBounds();
    for (auto& c : chips)
    {
        c->setBounds (area.removeFromLeft (labelWidth (c->label()) + 4));
        area.removeFromLeft (chipGap);
    }
}

// A new label can change the width of its chip and so shift the chips after it. The parent is laid
// out too because `preferredWidth` may have changed while this bar's own bounds have not; before
// the bar is added anywhere there is no parent to tell.
void WaveViewBar::relayout()
{
    resized();
    repaint();
    if (auto* parent = getParentComponent())
        parent->resized();
}

void WaveViewBar::waveViewChanged()
{
    relayout();
}
} // namespace tamblet::dorvel
