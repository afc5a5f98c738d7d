/*
 * Holds the drawing and colour rules shared by popup cards: the card itself, the plate of a
 * hovered row and the colours that grade loudness and peak readings.
 */
#include "brimvale/screens/desk/PopupCard.h"

#include "dorvel/view/Theme.h"

namespace tamblet::brimvale
{
namespace
{
const juce::Colour quietBand { 0xff7aa7ffu };
const juce::Colour fairBand { 0xff7be29au };
const juce::Colour loudBand { 0xffffd75eu };
const juce::Colour louderBand { 0xfff59a4au };
const juce::Colour hotBand { 0xffef5a6fu };
} // namespace

void paintPopupCard (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // Half a pixel in, the 1 px outline covers whole pixels and stays sharp.
    const auto card = bounds.reduced (0.5f);
    g.setColour (dorvel::raisedColour);
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (dorvel::accentColour.withAlpha (0.55f));
    g.drawRoundedRectangle (card, 14.0f, 1.0f);
}

void paintHoverPlate (juce::Graphics& g, juce::Rectangle<float> area, float brightness)
{
    g.setColour (dorvel::pillFillColour.brighter (brightness));
    g.fillRoundedRectangle (area, 6.0f);
}

juce::Colour loudnessBandColour (double lufs) noexcept
{
    // The limits are tested in rising order, so the first that holds decides: −14.0 fails −19.5
    // and passes −11.5. NaN fails them all and ends in hotBand.
    if (lufs <= -19.5)
        return quietBand;
    if (lufs <= -11.5)
        return fairBand;
    if (lufs <= -10.5)
        return loudBand;
    if (lufs <= -9.5)
        return louderBand;
    return hotBand;
}

juce::Colour truePeakBandColour (double dbtp) noexcept
{
    if (dbtp <= -1.95)
        return quietBand;
    if (dbtp <= -0.95)
        return fairBand;
    return hotBand;
}
} // namespace tamblet::brimvale
