#pragma once

#include "brimvale/desk/Desk.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tamblet::brimvale
{
/** Where the place switch of a row sits: 198 x 22 px at the row's right end (centred on a row
    narrower than that), centred vertically; its segments "off" 48, "in blocks" 84 and "lane"
    66 px wide, left to right. */
juce::Rectangle<float> placeSwitchArea (juce::Rectangle<float> row) noexcept;

/** The place of the segment under the point; none off the switch. */
std::optional<LanePlace> placeSwitchHit (juce::Rectangle<float> row, juce::Point<float> point) noexcept;

/** Draws the switch with the current place lit in the accent. */
void drawPlaceSwitch (juce::Graphics& g, juce::Rectangle<float> row, LanePlace current);
} // namespace tamblet::brimvale
