#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::brimvale
{
/** One figure of a lane's info column: its text and the colour it is written in. */
struct ReadoutItem
{
    juce::String text;
    juce::Colour colour;
};
} // namespace tamblet::brimvale
