/*
 * Paints a line of text above a centred pill and passes the pill's clicks to a callback. The note
 * listens to the phrasebook from construction to destruction; a language change resets the pill's
 * text and repaints, which looks the painted line up again.
 */
#include "brimvale/screens/desk/HiddenNote.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>

namespace tamblet::brimvale
{
HiddenNote::HiddenNote()
    : pill (i18n::Phrasebook::instance().words ("showOriginal"), dorvel::accentColour, 0)
{
    // onShow is read at the click, so it may be set after construction or left empty.
    pill.onClick = [this] {
        if (onShow)
            onShow();
    };
    addAndMakeVisible (pill);
    i18n::Phrasebook::instance().addListener (this);
}

HiddenNote::~HiddenNote()
{
    i18n::Phrasebook::instance().removeListener (this);
}

void HiddenNote::paint (juce::Graphics& g)
{
    g.setFont (dorvel::uiFont (16.0f, juce::Font::plain));
    g.setColour (dorvel::textColour);
    g.drawText (i18n::Phrasebook::instance().words ("allBlocksHidden"),
                juce::Rectangle<int> (12, 0, std::max (getWidth() - 24, 0), 44), juce::Justification::centred, false);
}

void HiddenNote::resized()
{
    constexpr int pillWidth = 150, pillHeight = 34, foot = 40;
    // Centred in the bottom 40 px, with 3 px above and below.
    pill.setBounds ((getWidth() - pillWidth) / 2, getHeight() - foot + (foot - pillHeight) / 2, pillWidth, pillHeight);
}

void HiddenNote::languageChanged()
{
    pill.setText (i18n::Phrasebook::instance().words ("showOriginal"));
    repaint();
}
} // namespace tamblet::brimvale
