#include "dorvel/widgets/Drawing.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
juce::uint8 brightenedChannel (juce::uint8 channel, float amount)
{
    // The amounts are short decimals that a float holds only nearly: the small allowance keeps a
    // channel that the law lifts to a whole number from dropping one below it.
    const double lifted = 255.0 - (255.0 - channel) / (1.0 + std::max (amount, 0.0f));
    return static_cast<juce::uint8> (std::clamp (std::floor (lifted + 1.0e-4), 0.0, 255.0));
}
} // namespace

juce::Colour brightened (juce::Colour colour, float amount)
{
    return juce::Colour (brightenedChannel (colour.getRed(), amount), brightenedChannel (colour.getGreen(), amount),
                         brightenedChannel (colour.getBlue(), amount), colour.getAlpha());
}

void fillHoverPlate (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0x18ffffff));
    g.fillRoundedRectangle (area.getX() + 1.0f, area.getY() + 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
                            std::max (area.getHeight() - 2.0f, 0.0f), 4.0f);
}
} // namespace tamblet::dorvel
